"""The frame of equilix.basic: namespace, import, argument checks, errors and the call transcript."""
import os
import subprocess
import sys
import types

import pytest

import equilix.basic as eqxb
from equilix.core import (AmountUnit, ConfigurationOption, EnergyUnit, EquilixError, IoOption,
                          PressureUnit, Quantity, TemperatureUnit, VolumeUnit)

from conftest import engine_message_lines

CORE_NAMES = [
    "EquilixError", "Status", "SolutionModel", "ConfigurationOption", "IoOption", "Quantity",
    "PressureUnit", "VolumeUnit", "TemperatureUnit", "EnergyUnit", "AmountUnit",
    "ConditionVariable", "TargetVariable", "PhaseMapVariable", "ResultVariable",
    "PhaseConstituentVariable", "StreamVariable", "PhaseConstituentData", "InteractionVariable",
    "LimitVariable", "FunctionData", "FunctionSumVariable",
]

FUNCTION_ORDER = (
    "enable_logging disable_logging tqini tqcprt tqvers tqconf tqsize tqused tqgio tqcio tqrfil "
    "tqrcst tqopen tqwstr tqopna tqopnt tqclos tqgtrh tqgsu tqcsu tqinsc tqgnsc tqcnsc tqnosc "
    "tqstsc tqinp tqgnp tqmodl tqnop tqinpc tqgnpc tqpcis tqnopc tqstpc tqchar tqinlc tqgnlc "
    "tqnosl tqnolc tqgsp tqcsp tqgspc tqcspc tqsetc tqremc tqsttp tqstca tqstec tqstrm "
    "capture_eqx_stdout tqce tqcel tqcen tqcenl tqmap tqmapl tqclim tqshow tqgetr tqgdpc tqstxp "
    "tqgtlc tqbond tqerr tqgdat tqlpar tqgpar tqcdat tqwasc tqnfct tqgfct tqifct tqcfct tqgsum "
    "tqcsum tqnpar tqnexc tqefct tqektm").split()

BUILT = ["enable_logging", "disable_logging", "tqini", "tqcprt", "tqvers", "tqconf", "tqsize",
         "tqused", "tqgio", "tqcio", "tqrfil", "tqrcst", "tqopen", "tqwstr", "tqopna", "tqopnt",
         "tqclos", "tqgtrh",
         "tqgsu", "tqcsu",
         "tqinsc", "tqgnsc", "tqcnsc", "tqnosc", "tqstsc", "tqinp", "tqgnp", "tqmodl", "tqnop",
         "tqinpc", "tqgnpc", "tqpcis", "tqnopc", "tqstpc", "tqchar", "tqinlc", "tqgnlc", "tqnosl",
         "tqnolc", "tqgsp", "tqcsp", "tqgspc", "tqcspc",
         "tqsetc", "tqremc", "tqsttp", "tqstca", "tqstec", "tqstrm",
         "tqce", "tqcel", "tqcen", "tqcenl",
         "tqgetr", "tqgdpc", "tqstxp", "tqgtlc", "tqbond",
         "capture_eqx_stdout", "tqmap", "tqmapl", "tqclim", "tqshow", "tqerr", "tqgdat", "tqlpar",
         "tqgpar", "tqcdat", "tqwasc", "tqnfct", "tqgfct", "tqifct", "tqcfct", "tqgsum", "tqcsum",
         "tqnpar", "tqnexc", "tqefct", "tqektm"]


def test_namespace_holds_imports_and_functions_in_definition_order():
    public = {k: v for k, v in vars(eqxb).items() if not k.startswith("__")}
    imported = ["logging", "Path", "os"] + CORE_NAMES
    functions = [k for k in public if k not in imported]
    assert [k for k in public if k in imported] == imported
    assert isinstance(public["logging"], types.ModuleType) and public["os"] is os
    assert all(isinstance(public[k], type) for k in CORE_NAMES[1:])
    assert all(callable(public[k]) and not isinstance(public[k], type) for k in functions)
    assert set(BUILT) <= set(functions)
    assert functions == [f for f in FUNCTION_ORDER if f in functions]
    assert not hasattr(eqxb, "tounicode")
    assert not hasattr(eqxb, "get_error_message")


@pytest.mark.parametrize("name, first_line, summary", [
    ("enable_logging", "enable_logging()",
     "Set the Equilix calls to be output including returns to 'calls.log'"),
    ("disable_logging", "disable_logging()", "Turn off logging of Equilix calls to 'calls.log'"),
    ("tqini", "tqini()", "Use this method to initialise Equilix."),
    ("tqcprt", "tqcprt()", "Get the Equilix copyright message."),
    ("tqvers", "tqvers()", "Get the Equilix version number."),
    ("tqconf", "tqconf(option, int valuea=-1, int valueb=-1, int valuec=-1)",
     "Set a configuration option."),
    ("tqsize", "tqsize()", "Get Equilix's internal array dimensions."),
    ("tqused", "tqused()", "Get the dimensions of the currently loaded thermochemical system."),
    ("tqgio", "tqgio(option)", None),
    ("tqcio", "tqcio(option, int ival)", None),
    ("tqopen", "tqopen(file_path, int unit)", "Open a file for reading or writing by Equilix."),
    ("tqopna", "tqopna(file_path, int unit)",
     "Open an ASCII thermochemical data file for reading by Equilix."),
    ("tqopnt", "tqopnt(file_path, int unit)",
     "Open a transparent thermochemical data file for reading by Equilix."),
    ("tqclos", "tqclos(int unit)", None),
    ("tqwstr", "tqwstr(option, str text)", None),
    ("tqrfil", "tqrfil()", "Read a thermodynamic data-file in ASCII format."),
    ("tqrcst", "tqrcst()", "Read a thermodynamic data-file in transparent format."),
    ("tqgtrh", "tqgtrh()", None),
    ("tqgsu", "tqgsu(option)", "Get the unit that is currently in use for a specified quantity."),
    ("tqcsu", "tqcsu(option, unit)", "Change the unit for the specified quantity."),
])
def test_docstrings_start_with_signature_and_summary(name, first_line, summary):
    fn = getattr(eqxb, name)
    lines = fn.__doc__.splitlines()
    assert lines[0] == first_line
    if summary is not None:
        assert summary == next(line.strip() for line in lines[1:] if line.strip())


@pytest.mark.parametrize("call, exc, text", [
    (lambda: eqxb.tqgio("LIST"), TypeError, "Invalid option type. IoOption expected."),
    (lambda: eqxb.tqcio("LIST", 6), TypeError, "Invalid option type. IoOption expected."),
    (lambda: eqxb.tqwstr(Quantity.Amount, "x"), TypeError, "Invalid option type. IoOption expected."),
    (lambda: eqxb.tqconf("E"), TypeError, "Invalid option type. ConfigurationOption expected."),
    (lambda: eqxb.tqgsu("Pressure"), TypeError, "Invalid option type. Quantity expected."),
    (lambda: eqxb.tqcsu("Pressure", PressureUnit.bar), TypeError,
     "Invalid option type. Quantity expected."),
    (lambda: eqxb.tqcsu(Quantity.Pressure, VolumeUnit.m3), TypeError,
     "Invalid unit type. PressureUnit expected"),
    (lambda: eqxb.tqcsu(Quantity.Volume, "m3"), TypeError, "Invalid unit type. VolumeUnit expected"),
    (lambda: eqxb.tqcsu(Quantity.Temperature, EnergyUnit.J), TypeError,
     "Invalid unit type. TemperatureUnit expected"),
    (lambda: eqxb.tqcsu(Quantity.Energy, "kWh"), TypeError, "Invalid unit type. EnergyUnit expected"),
    (lambda: eqxb.tqcsu(Quantity.Amount, TemperatureUnit.K), TypeError,
     "Invalid unit type. AmountUnit expected"),
    (lambda: eqxb.tqcio(IoOption.LIST, "6"), TypeError, "an integer is required"),
    (lambda: eqxb.tqclos(None), TypeError, "an integer is required"),
    (lambda: eqxb.tqconf(ConfigurationOption.E, valueb=[]), TypeError, "an integer is required"),
    (lambda: eqxb.tqwstr(IoOption.LIST, 5), TypeError,
     "Argument 'text' has incorrect type (expected str, got int)"),
    (lambda: eqxb.tqwstr(IoOption.LIST, b"x"), TypeError,
     "Argument 'text' has incorrect type (expected str, got bytes)"),
    (lambda: eqxb.tqwstr(IoOption.LIST, None), TypeError, None),
    (lambda: eqxb.tqcio(IoOption.LIST, 2 ** 31), OverflowError, None),
    (lambda: eqxb.tqopen("x", -2 ** 31 - 1), OverflowError, None),
    (lambda: eqxb.tqwstr(IoOption.LIST, "caf\u00e9"), UnicodeEncodeError, None),
    (lambda: eqxb.tqopen("caf\u00e9.txt", 30), UnicodeEncodeError, None),
    (lambda: eqxb.tqini(1), TypeError, None),
    (lambda: eqxb.enable_logging(True), TypeError, None),
    (lambda: eqxb.tqcio(IoOption.LIST), TypeError, None),
    (lambda: eqxb.tqcio(IoOption.LIST, 6, ival=6), TypeError, None),
])
def test_argument_errors_come_before_the_engine_and_the_transcript(transcript, call, exc, text):
    list_unit = eqxb.tqgio(IoOption.LIST)
    transcript()
    with pytest.raises(exc) as info:
        call()
    if text is not None:
        assert info.value.args == (text,)
    assert transcript() == []
    assert eqxb.tqgio(IoOption.LIST) == list_unit


def test_arguments_by_keyword_and_integer_conversion():
    eqxb.tqcio(option=IoOption.LIST, ival=7.9)  # a float is truncated toward zero
    assert eqxb.tqgio(option=IoOption.LIST) == 7
    eqxb.tqcio(IoOption.LIST, True)
    assert eqxb.tqgio(IoOption.LIST) == 1


@pytest.mark.parametrize("call, code, long_message", [
    (lambda: eqxb.tqcio(IoOption.LANGUAGE, 6), 106, False),
    (lambda: eqxb.tqwstr(IoOption.FILE, "x"), 201, False),
    (lambda: eqxb.tqcio(IoOption.LIST, 15), 105, True),
])
def test_engine_error_carries_code_and_the_three_message_lines(engine_lib, call, code, long_message):
    with pytest.raises(EquilixError) as info:
        call()
    assert info.value.args[0] == code and len(info.value.args) == 2
    text = info.value.args[1]
    lines = engine_message_lines(engine_lib)
    assert text == " ".join(line[:77].strip() for line in lines)
    routine_line = 2 if long_message else 1
    assert "error appeared after a call" in lines[routine_line]
    # A short message leaves line 3 empty, so the text ends with the separator.
    assert text.endswith(" ") != long_message
    assert not text.startswith(" ")


def test_tqcprt_returns_the_three_copyright_lines(engine_lib):
    text = eqxb.tqcprt()
    lines = engine_message_lines(engine_lib)
    assert text == "\n".join(line[:77].strip() for line in lines)
    assert text.count("\n") == 2 and not text.endswith("\n") and all(text.split("\n"))


def test_initialisation_restores_defaults_and_silences_messages():
    eqxb.tqcio(IoOption.LIST, 30)
    eqxb.tqcio(IoOption.ERROR, 6)
    eqxb.tqcsu(Quantity.Temperature, TemperatureUnit.C)
    eqxb.tqini()
    assert [eqxb.tqgio(o) for o in (IoOption.FILE, IoOption.ERROR, IoOption.LIST, IoOption.LANGUAGE)] \
        == [10, 0, 6, 1]
    assert eqxb.tqgsu(Quantity.Temperature) is TemperatureUnit.K
    assert eqxb.tqvers() == 826
    assert eqxb.tqsize() == (7000, 70, 200, 20000, 1500, 5, 7000, 70, 20, 20000, 7000)
    used = eqxb.tqused()
    assert isinstance(used, tuple) and len(used) == 11


TEMP_FILE = "unit30.txt"

TRANSCRIPTS = [
    ("tqini", lambda: eqxb.tqini(), ["tqini()"]),
    ("tqcprt", lambda: eqxb.tqcprt(), ["tqcprt(&error)", "tqerr(&msg, &error)"]),
    ("tqvers", lambda: eqxb.tqvers(),
     ["int result", "tqvers(&result, &error)", "// (tqvers) result = 826 "]),
    ("tqsize", lambda: eqxb.tqsize(),
     ["int a, b, c, d, e, f, g, h, i, j, k",
      "tqsize(&a, &b, &c, &d, &e, &f, &g, &h, &i, &j, &k, &error)",
      "// (tqsize) a, b, c, d, e, f, g, h, i, j, k = "
      "7000, 70, 200, 20000, 1500, 5, 7000, 70, 20, 20000, 7000 "]),
    ("tqused", lambda: eqxb.tqused(),
     ["int a, b, c, d, e, f, g, h, i, j, k",
      "tqused(&a, &b, &c, &d, &e, &f, &g, &h, &i, &j, &k, &error)",
      "// (tqused) a, b, c, d, e, f, g, h, i, j, k = %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d "]),
    ("tqgio", lambda: eqxb.tqgio(IoOption.LIST),
     ["int result", "char* opt = LIST", "tqgio(opt, &result, &error)", "// (tqgio) result = 6"]),
    ("tqcio", lambda: eqxb.tqcio(IoOption.LANGUAGE, 1),
     ["char* opt = LANGUAGE", "tqcio(opt, 1, &error)"]),
    ("tqcio failing", lambda: eqxb.tqcio(IoOption.LIST, 15),
     ["char* opt = LIST", "tqcio(opt, 15, &error)", "tqerr(&msg, &error)"]),
    ("tqopen", lambda: eqxb.tqopen(TEMP_FILE, 30), ["tqopen(unit30.txt, 30, &error)"]),
    ("tqclos", lambda: eqxb.tqclos(30), ["tqclos(30, &error)"]),
    ("tqwstr", lambda: eqxb.tqwstr(IoOption.ERROR, "a line "),
     ["char* opt = ERROR", "char* c_text = a line ", "tqwstr(opt, c_text, &error)"]),
    ("tqwstr failing", lambda: eqxb.tqwstr(IoOption.FILE, "x"),
     ["char* opt = FILE", "char* c_text = x", "tqwstr(opt, c_text, &error)", "tqerr(&msg, &error)"]),
    ("tqgsu", lambda: eqxb.tqgsu(Quantity.Temperature),
     ["char result_str[25]", "char* opt = Temperature", "tqgsu(opt, result_str, &error)",
      "// (tqgsu) result = K"]),
    ("tqcsu", lambda: eqxb.tqcsu(Quantity.Amount, AmountUnit.mol),
     ["char* opt = Amount", "char* unt = mol", "tqcsu(opt, unt, &error)"]),
    ("tqconf", lambda: eqxb.tqconf(ConfigurationOption.E, 2, 7, 8),
     ["char* opt", "tqconf(opt, 3, 7, 8, &error)", "tqerr(&msg, &error)"]),
    ("tqconf default", lambda: eqxb.tqconf(ConfigurationOption.E),
     ["char* opt", "tqconf(opt, 0, -1, -1, &error)", "tqerr(&msg, &error)"]),
    ("tqopna failing", lambda: eqxb.tqopna("missing.dat", 10),
     ["tqopna(missing.dat, 10, &error)", "tqerr(&msg, &error)"]),
    ("tqrfil failing", lambda: eqxb.tqrfil(), ["tqrfil(&error)", "tqerr(&msg, &error)"]),
    ("tqopnt failing", lambda: eqxb.tqopnt("missing.cst", 10),
     ["tqopnt(missing.cst, 10, &error)", "tqerr(&msg, &error)"]),
    ("tqrcst", lambda: eqxb.tqrcst(), ["tqrcst(&error)", "tqerr(&msg, &error)"]),
    ("tqgtrh", lambda: eqxb.tqgtrh(), ["tqerr(&msg, &error)"]),
]


@pytest.mark.parametrize("label, call, expected", TRANSCRIPTS, ids=[t[0] for t in TRANSCRIPTS])
def test_transcript_lines(transcript, label, call, expected):
    open(TEMP_FILE, "w").close()
    transcript()
    try:
        result = call()
    except EquilixError:
        result = None
    if label == "tqused":
        expected = expected[:2] + [expected[2] % result]
    assert transcript() == expected


def test_transcript_switches(transcript, tmp_path):
    eqxb.tqvers()
    assert len(transcript()) == 3
    eqxb.disable_logging()
    eqxb.tqvers()
    assert transcript() == []
    eqxb.enable_logging()
    eqxb.enable_logging()
    import logging
    assert len(logging.getLogger().handlers) == 1
    eqxb.tqgio(IoOption.FILE)
    assert transcript() == ["int result", "char* opt = FILE", "tqgio(opt, &result, &error)",
                            "// (tqgio) result = 10"]
    assert (tmp_path / "calls.log").read_text(encoding="utf-8").count("tqvers(&result") == 1


def run_import(env_value, code="import equilix.basic"):
    env = dict(os.environ)
    env.pop("EQXX_RUN_PARALLEL", None)
    if env_value is not None:
        env["EQXX_RUN_PARALLEL"] = env_value
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                          timeout=60, cwd=os.path.dirname(__file__))


@pytest.mark.parametrize("value, banner", [(None, True), ("", True), ("0", True), ("true", True),
                                           ("1", False)])
def test_import_prints_the_banner_unless_run_parallel(value, banner):
    done = run_import(value, "import equilix.basic, equilix.basic as b; print('#', b.tqcprt())")
    assert done.returncode == 0, done.stderr
    out = done.stdout
    copyright_text = out[out.index("# ") + 2:].rstrip("\n")
    if banner:
        assert out.startswith(copyright_text)
        assert out.count(copyright_text) == 2  # printed once at import, once here
        assert len(out[:out.index("# ")].splitlines()) > 4
    else:
        assert out.startswith("# ")


def test_import_switches_all_logging_off_and_initialises():
    done = run_import("1", "import logging, equilix.basic as b; logging.getLogger('x').critical('LOUD');"
                           "print(b.tqgio(b.IoOption.ERROR)); print(b.tqused())")
    assert done.returncode == 0, done.stderr
    assert "LOUD" not in done.stderr
    assert done.stdout.split("\n")[:2] == ["0", str((0,) * 11)]  # nothing loaded in a new process
