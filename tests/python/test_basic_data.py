"""Constituent data, excess interactions, named functions, writing a text data-file, the
settings listing and its capture, and the error text through equilix.basic."""
import os
from pathlib import Path

import pytest

import equilix.basic as eqxb
from equilix.core import (EquilixError, FunctionData, FunctionSumVariable, InteractionVariable,
                          IoOption, LimitVariable, PhaseConstituentData, PhaseMapVariable,
                          StreamVariable, TargetVariable)

from conftest import engine_message_lines, shared_data_file

# CsI-Pham.dat: gas_ideal is phase 0 (Cs is its constituent 0), LIQUID phase 1 with two
# excess Gibbs-energy interactions and no magnetic ones; the file has no function block.
GAS, LIQUID = 0, 1
CS_H = 106763.0986965
LIQUID_TEXTS = ["   1: *2 (1)-(2)", "   2: *2 (2)-(3)"]
# Each interaction has two expressions of six values: LIQUID_VALUES[x][i] is expression i.
LIQUID_VALUES = [[[23480.0, -11.0, 0.0, 0.0, 0.0, 0.0], [-4930.0, 6.66, 0.0, 0.0, 0.0, 0.0]],
                 [[-47000.0, 36.57, 0.0, 0.0, 0.0, 0.0], [-4250.0, 13.54, 0.0, 0.0, 0.0, 0.0]]]


def load(path):
    eqxb.tqopna(path, 10)
    try:
        eqxb.tqrfil()
    finally:
        eqxb.tqclos(10)


@pytest.fixture
def csi():
    load(shared_data_file("CsI-Pham.dat"))


def test_constituent_data_read_and_changed(csi):
    enthalpy = eqxb.tqgdat(GAS, 0, PhaseConstituentData.H)
    assert enthalpy == [pytest.approx(CS_H)]
    cp = eqxb.tqgdat(GAS, 0, PhaseConstituentData.CP)
    assert cp == eqxb.tqgdat(indexp=GAS, indexc=0, option=PhaseConstituentData.CP, indexr=0)
    assert len(cp) >= 4 and cp[0] == pytest.approx(20.78611)
    assert eqxb.tqcdat(0, -1, -1, 0, GAS, -1234.5) is None
    assert eqxb.tqgdat(GAS, 0, PhaseConstituentData.H) == [-1234.5]
    # Entropy is untouched by the enthalpy change.
    assert eqxb.tqgdat(GAS, 0, PhaseConstituentData.S) == [pytest.approx(180.783000065)]


def test_excess_interactions_listed_and_read(csi):
    assert eqxb.tqnpar(LIQUID, InteractionVariable.G) == 2
    assert eqxb.tqnpar(LIQUID, InteractionVariable.M) == 0
    assert eqxb.tqlpar(LIQUID, InteractionVariable.G) == (2, LIQUID_TEXTS, [16, 16])
    for x, values in enumerate(LIQUID_VALUES):
        noexpr, nvala, vala = eqxb.tqgpar(LIQUID, InteractionVariable.G, x)
        assert (noexpr, nvala, vala) == (2, 6, values)
        assert vala[1][0] == values[1][0]  # first value of the second expression
    assert eqxb.tqnexc(LIQUID) == 0


@pytest.mark.parametrize("call, code", [
    (lambda: eqxb.tqlpar(LIQUID, InteractionVariable.M), 1009),
    (lambda: eqxb.tqgpar(LIQUID, InteractionVariable.M, 0), 1009),
    (lambda: eqxb.tqgpar(LIQUID, InteractionVariable.G, 2), 1021),
    (lambda: eqxb.tqnpar(99, InteractionVariable.G), 402),
    (lambda: eqxb.tqektm(LIQUID, 0), 1022),
    (lambda: eqxb.tqgsum(FunctionSumVariable.G, LIQUID, 0), 1001),
    (lambda: eqxb.tqcsum(FunctionSumVariable.G, LIQUID, 0, 0, 1.0), 1001),
    (lambda: eqxb.tqifct(0), 1001),
    (lambda: eqxb.tqefct(0), 1001),
    (lambda: eqxb.tqgfct(0, FunctionData.H), 1001),
    (lambda: eqxb.tqcfct(0, FunctionData.H, 0, 0, 0, 1.0), 1001),
    (lambda: eqxb.tqgdat(GAS, 0, PhaseConstituentData.CP, 5), 1003),
    (lambda: eqxb.tqclim(LimitVariable.TLOW, 1e4), 505),
    (lambda: eqxb.tqmap(PhaseMapVariable.TF, -1, -1, [500.0, 500.0]), 506),
])
def test_engine_errors_and_the_error_text(csi, call, code):
    with pytest.raises(EquilixError) as info:
        call()
    assert info.value.args[0] == code
    # tqerr returns the text the exception carried, and keeps it after a successful call.
    assert eqxb.tqerr() == info.value.args[1]
    eqxb.tqnop()
    assert eqxb.tqerr() == info.value.args[1]


def test_no_function_block_and_nothing_loaded(csi):
    assert eqxb.tqnfct() == 0
    eqxb.tqini()
    for call in (eqxb.tqshow, lambda: eqxb.tqclim(LimitVariable.THIGH, 900.0)):
        with pytest.raises(EquilixError) as info:
            call()
        assert info.value.args[0] == 104


def test_tqwasc_writes_a_file_that_reloads(csi, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    eqxb.tqcdat(0, -1, -1, 0, GAS, -1234.5)
    (tmp_path / "written.dat").write_text("stale\n" * 5000)
    eqxb.tqwasc("./written.dat")  # an existing file is replaced
    first = (tmp_path / "written.dat").read_text()
    assert "stale" not in first
    eqxb.tqwasc("written.dat")
    assert (tmp_path / "written.dat").read_text() == first
    eqxb.tqini()
    load(tmp_path / "written.dat")
    assert eqxb.tqgdat(GAS, 0, PhaseConstituentData.H) == [pytest.approx(-1234.5, rel=1e-8)]
    assert eqxb.tqlpar(LIQUID, InteractionVariable.G) == (2, LIQUID_TEXTS, [16, 16])
    assert [eqxb.tqgpar(LIQUID, InteractionVariable.G, x)[2] for x in range(2)] == LIQUID_VALUES
    with pytest.raises(EquilixError) as info:
        eqxb.tqwasc(str(tmp_path / "missing" / "x.dat"))
    assert info.value.args[0] == 107


def test_tqshow_captured_through_print(csi, tmp_path, monkeypatch, capsys):
    monkeypatch.chdir(tmp_path)
    capsys.readouterr()
    show = eqxb.capture_eqx_stdout(eqxb.tqshow)
    assert show.__qualname__ == "capture_eqx_stdout.<locals>.inner"
    assert show() is None
    out = capsys.readouterr().out
    assert "T = 1000.00000000 K" in out and "P = 1 bar" in out and out.endswith("\n\n")
    assert not (tmp_path / "_temp_result.out").exists()
    assert eqxb.tqgio(IoOption.LIST) == 6
    assert eqxb.capture_eqx_stdout(lambda: 5)() is None  # func's result is dropped


def test_capture_is_decided_at_decoration(csi, tmp_path, monkeypatch, capsys):
    monkeypatch.chdir(tmp_path)
    calls = []
    eqxb.tqcio(IoOption.LIST, 21)
    plain = eqxb.capture_eqx_stdout(lambda *a, **k: calls.append((a, k)) or "dropped")
    eqxb.tqcio(IoOption.LIST, 6)
    capsys.readouterr()
    assert plain.__qualname__ == "capture_eqx_stdout.<locals>.inner_unmodified"
    assert plain(1, x=2) is None and calls == [((1,), {"x": 2})]
    assert capsys.readouterr().out == ""
    capturing = eqxb.capture_eqx_stdout(func=eqxb.tqshow)
    eqxb.tqcio(IoOption.LIST, 21)
    capturing()
    assert "T = 1000.00000000 K" in capsys.readouterr().out
    assert eqxb.tqgio(IoOption.LIST) == 6
    assert not (tmp_path / "_temp_result.out").exists()


def test_capture_restores_list_and_removes_the_file_when_func_raises(csi, tmp_path, monkeypatch,
                                                                     capsys):
    monkeypatch.chdir(tmp_path)

    def failing():
        eqxb.tqshow()
        raise RuntimeError("stop")

    with pytest.raises(RuntimeError):
        eqxb.capture_eqx_stdout(failing)()
    assert not (tmp_path / "_temp_result.out").exists()
    assert eqxb.tqgio(IoOption.LIST) == 6
    assert capsys.readouterr().out == ""
    # Unit 99 is closed again: a new capture opens it afresh.
    eqxb.capture_eqx_stdout(eqxb.tqshow)()
    assert "T = 1000.00000000 K" in capsys.readouterr().out


@pytest.mark.parametrize("call, exc, text", [
    (lambda: eqxb.tqgdat(0, 0, "H"), TypeError, "Invalid option type. PhaseConstituentData expected."),
    (lambda: eqxb.tqgsum(StreamVariable.G, 0, 0), TypeError,
     "Invalid option type. FunctionSumVariable expected."),
    (lambda: eqxb.tqcsum(StreamVariable.V, 0, 0, 0, 1.0), TypeError,
     "Invalid option type. FunctionSumVariable expected."),
    (lambda: eqxb.tqnpar(1, "G"), TypeError, "Invalid option type. InteractionVariable expected."),
    (lambda: eqxb.tqlpar(1, "G"), TypeError, "Invalid option type. InteractionVariable expected."),
    (lambda: eqxb.tqgpar(1, FunctionSumVariable.G, 0), TypeError,
     "Invalid option type. InteractionVariable expected."),
    (lambda: eqxb.tqgfct(0, "H"), TypeError, "Invalid option type. FunctionData expected."),
    (lambda: eqxb.tqcfct(0, PhaseConstituentData.H, 0, 0, 0, 1.0), TypeError,
     "Invalid option type. FunctionData expected."),
    (lambda: eqxb.tqmap(TargetVariable.T, -1, -1, [300.0, 900.0]), TypeError,
     "Invalid option type. PhaseMapVariable expected."),
    (lambda: eqxb.tqmapl("TF", -1, -1, None), TypeError, "Invalid option type. PhaseMapVariable expected."),
    (lambda: eqxb.tqclim("THIGH", 900.0), TypeError, "Invalid option type. LimitVariable expected."),
    (lambda: eqxb.tqwasc(Path("x.dat")), TypeError,
     "Argument 'file' has incorrect type (expected str, got PosixPath)"),
    (lambda: eqxb.tqmap(PhaseMapVariable.TF, -1, -1, None), TypeError, None),
    (lambda: eqxb.tqmap(PhaseMapVariable.TF, -1, -1, (300.0, 900.0)), TypeError, None),
    (lambda: eqxb.tqmap(PhaseMapVariable.TF, -1, -1, [300.0, "x"]), TypeError, None),
    (lambda: eqxb.tqmap(PhaseMapVariable.TF, -1, -1, [300.0]), IndexError, None),
    (lambda: eqxb.tqmap(PhaseMapVariable.TF, -1, -1), TypeError, None),
    (lambda: eqxb.tqwasc(None), TypeError, None),
    (lambda: eqxb.tqwasc("caf\u00e9.dat"), UnicodeEncodeError, None),
    (lambda: eqxb.tqshow(1), TypeError, None),
    (lambda: eqxb.tqerr(1), TypeError, None),
    (lambda: eqxb.tqgdat(0, 2 ** 31, PhaseConstituentData.H), OverflowError, None),
    (lambda: eqxb.tqcdat(0, 0, 0, 0, 0, "1.0"), TypeError, None),
])
def test_argument_errors_come_before_the_engine_and_the_transcript(transcript, call, exc, text):
    transcript()
    with pytest.raises(exc) as info:
        call()
    if text is not None:
        assert info.value.args == (text,)
    assert transcript() == []


def test_tqerr_transcript_and_blank_message(transcript, engine_lib):
    eqxb.tqini()
    transcript()
    text = eqxb.tqerr()
    lines = transcript()
    assert lines[:2] == ["char msg[3][80]", "tqerr(msg[0][0], &error)"]
    assert lines[2].startswith("// (tqerr) result = ") and len(lines) == 3
    raw = engine_message_lines(engine_lib)
    assert text == " ".join(line[:77].strip() for line in raw)


ERR = "tqerr(&msg, &error)"

DATA_TRANSCRIPTS = [
    ("tqgdat", lambda: eqxb.tqgdat(GAS, 0, PhaseConstituentData.H),
     ["char* opt = H", "int nvalv", "double result[25]",
      "tqgdat(1, 1, b'H', 1, &nvalv, result, &error)", "// (tqgdat) result = %r" % CS_H]),
    ("tqcdat", lambda: eqxb.tqcdat(0, -1, -1, 0, GAS, 2.5),
     ["tqcdat(1, 0, 0, 1, 1, 2.500000, &error)"]),
    ("tqnpar", lambda: eqxb.tqnpar(LIQUID, InteractionVariable.G),
     ["char* opt = G", "int npar", "tqnpar(2, opt, &npar, &error)", "// (tqnpar) npar = 2"]),
    ("tqlpar", lambda: eqxb.tqlpar(LIQUID, InteractionVariable.G),
     ["char* opt = G", "int nopar", "char chrpar[15999*156]", "char lgtpar[15999]",
      "memset(chrpar, 0, 15999*156)", "tqlpar(2, opt, &nopar, &(chrpar[0]), lgtpar, &error)",
      "// (tqlpar) nopar = 2", "// (tqlpar) chrpar = " + ", ".join(LIQUID_TEXTS),
      "// (tqlpar) lgtpar = 16, 16"]),
    ("tqlpar failing", lambda: eqxb.tqlpar(LIQUID, InteractionVariable.M),
     ["char* opt = M", "int nopar", "char chrpar[15999*156]", "char lgtpar[15999]",
      "memset(chrpar, 0, 15999*156)", "tqlpar(2, opt, &nopar, &(chrpar[0]), lgtpar, &error)", ERR]),
    ("tqgpar", lambda: eqxb.tqgpar(LIQUID, InteractionVariable.G, 1),
     ["char* opt = G", "int noexpr, nvala", "double vala[18][20]",
      "tqgpar(2, opt, 2, &noexpr, &nvala, &(vala[0][0]), &error)", "// (tqgpar) noexpr = 2",
      "// (tqgpar) nvala = 6",
      "// (tqgpar) result = %s, %s" % tuple(LIQUID_VALUES[1])]),
    ("tqnexc", lambda: eqxb.tqnexc(LIQUID),
     ["int nexc", "tqnexc(2, &nexc, &error)", "// (tqnexc) nexc = 0"]),
    ("tqektm failing", lambda: eqxb.tqektm(LIQUID, 0),
     ["tqektm(2, 1, indexn, indext, indexa, &error, &error)", ERR]),
    ("tqnfct", lambda: eqxb.tqnfct(), ["int nfunc", "tqnfct(&nfunc, &error)", "// (tqnfct) nfunc = 0"]),
    ("tqifct failing", lambda: eqxb.tqifct(3),
     ["int lgtfct", "char name[80]", "tqifct(4, name, &lgtfct, &error)", ERR]),
    ("tqefct failing", lambda: eqxb.tqefct(0), ["int noexpr", "tqefct(1, &noexpr, &error)", ERR]),
    ("tqgfct failing", lambda: eqxb.tqgfct(2, FunctionData.Cp),
     ["char* opt = Cp", "int novals", "double values[4999]",
      "tqgfct(3, 1, opt, 1, &novals, values, &error)", ERR]),
    ("tqcfct failing", lambda: eqxb.tqcfct(0, FunctionData.Tt, 0, 0, 0, 1000.0),
     ["char* opt = Tt", "tqcfct(1, 1, opt, 1, 1, 1000.000000, &error)", ERR]),
    ("tqgsum failing", lambda: eqxb.tqgsum(FunctionSumVariable.V, LIQUID, 1),
     ["char* opt = V", "int novals", "char chrfct[20*80]", "double vals[20]", "memset(vals, 0, 20)",
      "memset(chrfct, 0, 20*80)", "tqgsum(2, 2, opt, &novals, vals, &(chrfct[0]), &error)", ERR]),
    ("tqcsum failing", lambda: eqxb.tqcsum(FunctionSumVariable.G, LIQUID, 0, 2, 0.5),
     ["char* opt = G", "tqcsum(2, 1, opt, 3, 0.500000, &error )", ERR]),
    ("tqwasc", lambda: eqxb.tqwasc("out.dat"), ["char* chr_file = b'out.dat'", "tqwasc(chr_file, &error)"]),
    ("tqwasc failing", lambda: eqxb.tqwasc("no/such/dir/out.dat"),
     ["char* chr_file = b'no/such/dir/out.dat'", "tqwasc(chr_file, &error)", ERR]),
    ("tqshow", lambda: eqxb.tqshow(), ["tqshow(&error)"]),
    ("tqclim", lambda: eqxb.tqclim(LimitVariable.THIGH, 900.0),
     ["char* opt = THIGH", "tqclim(opt, 900.000000, &error)"]),
    ("tqclim failing", lambda: eqxb.tqclim(LimitVariable.TLOW, 1e4),
     ["char* opt = TLOW", "tqclim(opt, 10000.000000, &error)", ERR]),
    ("tqmap failing", lambda: eqxb.tqmap(PhaseMapVariable.TF, -1, -1, [500, 500.0]),
     ["char* opt = TF", "int temp", "double val_array[2]", "val_array[0] = 500.000000",
      "val_array[1] = 500.000000", "tqmap(opt, 0, 0, val_array, &temp, &error)", ERR]),
    ("tqmapl failing", lambda: eqxb.tqmapl(PhaseMapVariable.IAF, 0, 2, [1.0, 1.0]),
     ["char* opt = IAF", "int temp", "double val_array[2]", "val_array[0] = 1.000000",
      "val_array[1] = 1.000000", "tqmapl(opt, 1, 3, val_array, &temp, &error)", ERR]),
]


@pytest.mark.parametrize("label, call, expected", DATA_TRANSCRIPTS, ids=[t[0] for t in DATA_TRANSCRIPTS])
def test_transcript_lines(csi, transcript, label, call, expected):
    transcript()
    try:
        call()
    except EquilixError:
        pass
    assert transcript() == expected


def test_transcript_of_a_capturing_call(csi, transcript):
    transcript()
    show = eqxb.capture_eqx_stdout(eqxb.tqshow)
    assert transcript() == ["int result", "char* opt = LIST", "tqgio(opt, &result, &error)",
                            "// (tqgio) result = 6"]
    show()
    assert transcript() == ["tqopen(_temp_result.out, 99, &error)", "char* opt = LIST",
                            "tqcio(opt, 99, &error)", "tqshow(&error)", "tqclos(99, &error)",
                            "char* opt = LIST", "tqcio(opt, 6, &error)"]
