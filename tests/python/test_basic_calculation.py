"""Conditions, streams, equilibrium calculations and results through equilix.basic,
and the call transcript of these functions."""
import json
from pathlib import Path

import pytest

import equilix.basic as eqxb
from equilix.core import (ConditionVariable, EquilixError, IoOption, PhaseConstituentVariable,
                          PressureUnit, Quantity, ResultVariable, StreamVariable, TargetVariable)

from conftest import shared_data_file

REFERENCE = Path(__file__).parents[2] / ".." / "shared" / "reference" / "equilibria.json"

SYSTEM_LEVEL_TEXT = ("System-level conditions cannot be removed. Please overwrite unwanted system "
                     "conditions with further calls to 'tqsetc' or 'tqstec'.")


def load_co():
    """CO.dat: components O, C; gas_ideal (12 constituents, CO2 is constituent 10), then the
    stoichiometric phases C_Graphite(s), C_diamond(s2), C and O."""
    path = shared_data_file("CO.dat")
    eqxb.tqopna(path, 10)
    try:
        eqxb.tqrfil()
    except EquilixError as e:
        pytest.skip("CO.dat does not load yet: %s" % e.args[1])
    finally:
        eqxb.tqclos(10)


def reference_case(temperature, amounts):
    if not REFERENCE.is_file():
        pytest.skip("reference results not found (../shared/reference is absent)")
    cases = json.loads(REFERENCE.read_text())
    return next(c for c in cases if c["data_file"] == "CO.dat" and c["temperature"] == temperature
                and c["amounts"] == amounts)


def set_co_case(temperature, amounts):
    """The conditions of one reference case: T in K, P 1 atm, incoming amounts of O and C."""
    eqxb.tqcsu(Quantity.Pressure, PressureUnit.atm)
    eqxb.tqsetc(ConditionVariable.T, -1, -1, temperature)
    eqxb.tqsetc(ConditionVariable.P, -1, -1, 1.0)
    for index, element in enumerate(["O", "C"]):
        eqxb.tqsetc(ConditionVariable.IA, -1, index, amounts[element])


@pytest.fixture
def co():
    load_co()


@pytest.fixture
def co_calculated(co):
    """CO.dat at 1600 K and 1 atm with 1 mol each of C and O, calculated."""
    set_co_case(1600.0, {"C": 1.0, "O": 1.0})
    eqxb.tqce()


# ---------------------------------------------------------------------------
# An equilibrium against the reference results

@pytest.mark.parametrize("temperature, amounts", [
    (1600.0, {"C": 1.0, "O": 1.0}),  # gas and graphite
    (3000.0, {"C": 1.0, "O": 2.0}),  # gas alone
])
def test_equilibrium_matches_the_reference(co, temperature, amounts):
    case = reference_case(temperature, amounts)["results"]
    set_co_case(temperature, amounts)
    assert eqxb.tqce() is None
    assert eqxb.tqgetr(ResultVariable.T) == pytest.approx(temperature)
    assert eqxb.tqgetr(ResultVariable.G) == pytest.approx(case["integral_gibbs_energy_J"], rel=1e-6)
    potentials = case["element_potentials_J_per_mol"]
    mu = eqxb.tqgetr(ResultVariable.MU, -1, -2)
    assert mu == pytest.approx([potentials["O"], potentials["C"]], rel=1e-6)
    assert eqxb.tqgetr(ResultVariable.MU, -1, 1) == pytest.approx(potentials["C"], rel=1e-6)
    stable = {p["name"]: p["moles"] for p in case["stable_phases"]}
    names = [eqxb.tqgnp(p) for p in range(eqxb.tqnop())]
    amounts_by_phase = eqxb.tqgetr(ResultVariable.A, -2, -1)
    assert len(amounts_by_phase) == len(names)
    for name, amount in zip(names, amounts_by_phase):
        # to 1e-5 of the phase amount, or 1e-7 mol for a phase that is almost gone
        assert amount == pytest.approx(stable.get(name, 0.0), rel=1e-5, abs=1e-7)
    gas_amount = eqxb.tqgetr(ResultVariable.A, 0)
    assert gas_amount == pytest.approx(stable["gas_ideal"], rel=1e-5)
    # The amounts of the gas constituents add up to the amount of the gas.
    gas = eqxb.tqgetr(ResultVariable.A, 0, -2)
    assert len(gas) == eqxb.tqnopc(0) == 12
    assert sum(gas) == pytest.approx(gas_amount, rel=1e-9)


def test_list_forms_of_tqgetr_and_their_lengths(co_calculated):
    assert isinstance(eqxb.tqgetr(ResultVariable.A), float)
    assert eqxb.tqgetr(ResultVariable.A) == pytest.approx(sum(eqxb.tqgetr(ResultVariable.A, -2, -1)))
    assert len(eqxb.tqgetr(ResultVariable.A, -1, -2)) == eqxb.tqnosc()
    assert eqxb.tqgetr(ResultVariable.A, -2, 0) == eqxb.tqgetr(ResultVariable.A, -1, 0)
    assert len(eqxb.tqgetr(ResultVariable.A, 1, -2)) == 1  # a stoichiometric phase
    assert len(eqxb.tqgetr(ResultVariable.AP, 0, -2)) == eqxb.tqnosc()
    assert len(eqxb.tqgetr(ResultVariable.XP, 0, -2)) == eqxb.tqnosc()
    # P, VT and T never give a list, whatever the indices.
    assert isinstance(eqxb.tqgetr(ResultVariable.P, 3, -5), float)
    earlier = eqxb.tqgetr(ResultVariable.A, 0, -2)
    kept = list(earlier)
    eqxb.tqgetr(ResultVariable.MU, 0, -2)
    assert earlier == kept


def test_targets_and_the_previous_result(co):
    with pytest.raises(EquilixError) as info:
        eqxb.tqcen()
    assert info.value.args[0] == 516
    with pytest.raises(EquilixError) as info:
        eqxb.tqgetr(ResultVariable.A)
    assert info.value.args[0] == 517
    set_co_case(1600.0, {"C": 1.0, "O": 1.0})
    eqxb.tqce()
    g = eqxb.tqgetr(ResultVariable.G)
    eqxb.tqcen(option=TargetVariable.NoTarget, indexp=-1, indexc=-1, vals=None)
    assert eqxb.tqgetr(ResultVariable.G) == pytest.approx(g, rel=1e-9)
    # Ask for the temperature at which graphite (phase 1) just vanishes.
    eqxb.tqsetc(ConditionVariable.A, 1, -1, 0.0)
    eqxb.tqce(TargetVariable.T, vals=[1500.0, 0.0])
    t = eqxb.tqgetr(ResultVariable.T)
    assert t != pytest.approx(1600.0)
    assert eqxb.tqgetr(ResultVariable.A, 1) == pytest.approx(0.0, abs=1e-7)


def test_conditions_are_removed_and_reported(co_calculated):
    number = eqxb.tqsetc(ConditionVariable.IA, -1, 0, 1.0)
    # The species number of system component 0 follows the phase constituents.
    constituents = sum(eqxb.tqnopc(p) for p in range(eqxb.tqnop()))
    assert number == constituents + 1
    assert eqxb.tqsetc(ConditionVariable.T, -1, -1, 1000.0) == 7071
    assert eqxb.tqremc(number) is None
    with pytest.raises(EquilixError) as info:
        eqxb.tqremc(number)
    assert info.value.args[0] == 404
    # Without the incoming amount of O the system holds carbon only.
    eqxb.tqce()
    assert eqxb.tqgetr(ResultVariable.IA, -1, 0) == 0.0
    eqxb.tqremc(0)
    with pytest.raises(EquilixError) as info:
        eqxb.tqce()
    assert info.value.args[0] == 508


def test_streams(co):
    eqxb.tqsttp("S1", 300.0, 1.0)
    eqxb.tqsttp("S1", 300.0, 1.0)  # redefines S1
    eqxb.tqstca("S1", 0, 10, 1.0)  # 1 mol CO2
    h = eqxb.tqstxp("S1", StreamVariable.H)
    assert isinstance(h, float) and h < 0
    with pytest.raises(EquilixError) as info:
        eqxb.tqstxp("s1", StreamVariable.H)  # letter case counts
    assert info.value.args[0] == 202
    eqxb.tqstec(ConditionVariable.T, -1, 1600.0)
    eqxb.tqstec(ConditionVariable.P, -1, 1.0)
    eqxb.tqce()
    assert sum(eqxb.tqgetr(ResultVariable.A, -1, -2)) == pytest.approx(3.0)
    with pytest.raises(EquilixError) as info:
        eqxb.tqsetc(ConditionVariable.IA, -1, 0, 1.0)  # streams and incoming amounts mixed
    assert info.value.args[0] == 501
    eqxb.tqstrm("")
    with pytest.raises(EquilixError) as info:
        eqxb.tqstxp("S1", StreamVariable.H)
    assert info.value.args[0] == 202


@pytest.mark.parametrize("call, code", [
    (lambda: eqxb.tqsttp("", 300.0, 1.0), 202),
    (lambda: eqxb.tqstec(ConditionVariable.IA, 0, 1.0), 504),
    (lambda: eqxb.tqstec(ConditionVariable.XT, 0, 0.5), 201),
    (lambda: eqxb.tqstxp("S9", StreamVariable.H), 202),
    (lambda: eqxb.tqgdpc(PhaseConstituentVariable.G, -1, 0), 402),
    (lambda: eqxb.tqgtlc(1, 1, 0), 406),
    (lambda: eqxb.tqgtlc(1, 0, 1), 407),
    (lambda: eqxb.tqbond(0, 0, 1, 2, 3), 607),
])
def test_engine_errors(co_calculated, call, code):
    with pytest.raises(EquilixError) as info:
        call()
    assert info.value.args[0] == code


def test_further_results(co_calculated):
    assert eqxb.tqgtlc(1, 0, 0) == 1.0  # graphite is stoichiometric
    g = eqxb.tqgdpc(PhaseConstituentVariable.G, 0, 10)  # CO2 at 1600 K, divided by RT
    assert isinstance(g, float) and g < 0
    assert eqxb.tqgdpc(PhaseConstituentVariable.T, 0, 10) >= 1600.0


# ---------------------------------------------------------------------------
# Arguments

class ListSubclass(list):
    pass


@pytest.mark.parametrize("call, exc, text", [
    (lambda: eqxb.tqsetc(TargetVariable.P, -1, -1, 1.0), TypeError,
     "Invalid option type. ConditionVariable expected."),
    (lambda: eqxb.tqstec("T", -1, 1000.0), TypeError,
     "Invalid option type. ConditionVariable expected."),
    (lambda: eqxb.tqce(ConditionVariable.T), TypeError, "Invalid option type. TargetVariable expected."),
    (lambda: eqxb.tqcel("T"), TypeError, "Invalid option type. TargetVariable expected."),
    (lambda: eqxb.tqcen(ResultVariable.T), TypeError, "Invalid option type. TargetVariable expected."),
    (lambda: eqxb.tqcenl(None), TypeError, "Invalid option type. TargetVariable expected."),
    (lambda: eqxb.tqgetr("A"), TypeError, "Invalid option type. ResultVariable expected."),
    (lambda: eqxb.tqgetr(IoOption.LIST), TypeError, "Invalid option type. ResultVariable expected."),
    (lambda: eqxb.tqgdpc(StreamVariable.G, 0, 0), TypeError,
     "Invalid option type. PhaseConstituentVariable expected."),
    (lambda: eqxb.tqstxp("S1", PhaseConstituentVariable.G), TypeError,
     "Invalid option type. StreamVariable expected."),
    (lambda: eqxb.tqremc(7071), EquilixError, SYSTEM_LEVEL_TEXT),
    (lambda: eqxb.tqsttp(5, 300.0, 1.0), TypeError,
     "Argument 'idents' has incorrect type (expected str, got int)"),
    (lambda: eqxb.tqstxp(b"S1", StreamVariable.H), TypeError,
     "Argument 'idents' has incorrect type (expected str, got bytes)"),
    (lambda: eqxb.tqstrm(None), TypeError, None),
    (lambda: eqxb.tqstca("S\u00e9", 0, 0, 1.0), UnicodeEncodeError, None),
    (lambda: eqxb.tqsetc(ConditionVariable.T, "-1", -1, 1.0), TypeError, "an integer is required"),
    (lambda: eqxb.tqsetc(ConditionVariable.T, -1, -1, "1000"), TypeError, None),
    (lambda: eqxb.tqgetr(ResultVariable.A, 2 ** 31), OverflowError, None),
    (lambda: eqxb.tqce(TargetVariable.P, -1, -1, (1.0, 0.0)), TypeError, None),
    (lambda: eqxb.tqce(TargetVariable.P, -1, -1, ListSubclass([1.0, 0.0])), TypeError, None),
    (lambda: eqxb.tqce(TargetVariable.P, -1, -1, ["1", 0.0]), TypeError, None),
    (lambda: eqxb.tqce(TargetVariable.P, -1, -1, [1.0]), IndexError, None),
    (lambda: eqxb.tqce(TargetVariable.NoTarget, -1, -1, [0.0, 0.0], 1), TypeError, None),
    (lambda: eqxb.tqce(target=TargetVariable.NoTarget), TypeError, None),
    (lambda: eqxb.tqgetr(), TypeError, None),
    (lambda: eqxb.tqbond(0, 0, 1, 2), TypeError, None),
])
def test_argument_errors_come_before_the_engine_and_the_transcript(co, transcript, call, exc, text):
    transcript()
    with pytest.raises(exc) as info:
        call()
    if text is not None:
        assert info.value.args == (text,)
    assert transcript() == []


def test_arguments_by_keyword_and_conversion(co_calculated):
    assert eqxb.tqsetc(option=ConditionVariable.T, indexp=-1, indexc=-1, val=1600) == 7071
    eqxb.tqce(vals=[5.0, 7.0])  # the values of no target are passed and not used
    assert eqxb.tqgetr(option=ResultVariable.A, indexp=0.9, index=-1) == eqxb.tqgetr(ResultVariable.A, 0)
    assert eqxb.tqgtlc(indexp=1.7, indexl=0, indexc=0) == 1.0  # truncated toward zero


@pytest.mark.parametrize("name, first_line", [
    ("tqsetc", "tqsetc(option, int indexp, int indexc, double val)"),
    ("tqremc", "tqremc(int numcon)"),
    ("tqsttp", "tqsttp(str idents, double T, double P)"),
    ("tqstca", "tqstca(str idents, int indexp, int indexc, double val)"),
    ("tqstec", "tqstec(option, int indexp, double val)"),
    ("tqstrm", "tqstrm(str idents)"),
    ("tqce", "tqce(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None)"),
    ("tqcel", "tqcel(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None)"),
    ("tqcen", "tqcen(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None)"),
    ("tqcenl", "tqcenl(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None)"),
    ("tqgetr", "tqgetr(option, indexp=-1, index=-1)"),
    ("tqgdpc", "tqgdpc(option, indexp, indexc)"),
    ("tqstxp", "tqstxp(idents, option)"),
    ("tqgtlc", "tqgtlc(indexp, indexl, indexc)"),
    ("tqbond", "tqbond(indexp, indexa, indexb, indexc, indexd)"),
])
def test_docstrings_start_with_the_signature(name, first_line):
    assert getattr(eqxb, name).__doc__.splitlines()[0] == first_line


# ---------------------------------------------------------------------------
# The call transcript, against CO.dat calculated at 1600 K

def remove_all_conditions():
    eqxb.tqremc(0)


def define_stream():
    eqxb.tqremc(0)
    eqxb.tqsttp("S1", 300.0, 1.0)


NO_TARGET_LINES = ["char* opt = NoTarget", "double val_array[2]", "val_array[0] = 0.000000",
                   "val_array[1] = 0.000000"]

# (label, set-up before the transcript starts, call, expected lines)
TRANSCRIPTS = [
    ("tqsetc", None, lambda: eqxb.tqsetc(ConditionVariable.T, -1, -1, 1000.0),
     ["char* opt = T", "int result", "tqsetc(opt, 0, 0, 1000.000000, &result, &error)",
      "// (tqsetc) result = 7071"]),
    ("tqsetc IA", None, lambda: eqxb.tqsetc(ConditionVariable.IA, -1, 1, 1.5),
     ["char* opt = IA", "int result", "tqsetc(opt, 0, 2, 1.500000, &result, &error)",
      "// (tqsetc) result = 18"]),
    ("tqsetc failing", None, lambda: eqxb.tqsetc(ConditionVariable.MU, -1, 0, 1.0),
     ["char* opt = MU", "int result", "tqsetc(opt, 0, 1, 1.000000, &result, &error)",
      "tqerr(&msg, &error)"]),
    ("tqremc", None, lambda: eqxb.tqremc(-2), ["tqremc(-2, &error)"]),
    ("tqremc failing", None, lambda: eqxb.tqremc(55), ["tqremc(55, &error)", "tqerr(&msg, &error)"]),
    ("tqsttp", remove_all_conditions, lambda: eqxb.tqsttp("S1", 300.0, 2.5),
     ["double vals[2]", "char* chr_idents = S1", "vals[0]=300.000000", "vals[1]=2.500000",
      "tqsttp(chr_idents, vals, &error)"]),
    ("tqstca", define_stream, lambda: eqxb.tqstca("S1", 0, 10, 1.0),
     ["char* chr_idents = S1", "tqstca(chr_idents, 1, 11, 1.000000, &error)"]),
    ("tqstca failing", define_stream, lambda: eqxb.tqstca("S2", 0, 10, 1.0),
     ["char* chr_idents = S2", "tqstca(chr_idents, 1, 11, 1.000000, &error)", "tqerr(&msg, &error)"]),
    ("tqstec", define_stream, lambda: eqxb.tqstec(ConditionVariable.P, -1, 2.0),
     ["char* opt = P", "tqstec(opt, 0, 2.000000, &error)"]),
    ("tqstrm", define_stream, lambda: eqxb.tqstrm("S1"),
     ["char* chr_idents = S1", "tqstrm(chr_idents, &error)"]),
    ("tqce", None, lambda: eqxb.tqce(), NO_TARGET_LINES + ['tqce(" ", 0, 0, val_array, &error)']),
    ("tqcel", None, lambda: eqxb.tqcel(), NO_TARGET_LINES + ['tqcel(" ", 0, 0, val_array, &error)']),
    ("tqcen", None, lambda: eqxb.tqcen(), NO_TARGET_LINES + ['tqcen(" ", 0, 0, val_array, &error)']),
    ("tqcenl", None, lambda: eqxb.tqcenl(),
     NO_TARGET_LINES + ['tqcenl(" ", 0, 0, val_array, &error)']),
    ("tqce values", None, lambda: eqxb.tqce(TargetVariable.NoTarget, -2, -1, [5, 7.0]),
     ["char* opt = NoTarget", "double val_array[2]", "val_array[0] = 5.000000",
      "val_array[1] = 7.000000", 'tqce(" ", -1, 0, val_array, &error)']),
    ("tqce failing", remove_all_conditions, lambda: eqxb.tqce(TargetVariable.T, vals=[900.0, 0.0]),
     ["char* opt = T", "double val_array[2]", "val_array[0] = 900.000000", "val_array[1] = 0.000000",
      "tqce(opt, 0, 0, val_array, &error)", "tqerr(&msg, &error)"]),
    ("tqcel failing", remove_all_conditions,
     lambda: eqxb.tqcel(TargetVariable.IA, 2, 0, [0.0, 10.0]),
     ["char* opt = IA", "double val_array[2]", "val_array[0] = 0.000000", "val_array[1] = 10.000000",
      "tqcel(opt, 3, 1, val_array, &error)", "tqerr(&msg, &error)"]),
    ("tqgetr", None, lambda: eqxb.tqgetr(ResultVariable.T),
     ["char* opt = T", "int count", "double result_scalar", "double result_array[3000]",
      "tqgetr(opt, 0, 0, &result_scalar, &error)", "// (tqgetr) result = 1600.000000"]),
    ("tqgetr P", None, lambda: eqxb.tqgetr(ResultVariable.P, 3, -5),
     ["char* opt = P", "int count", "double result_scalar", "double result_array[3000]",
      "tqgetr(opt, 4, -4, &result_scalar, &error)", "// (tqgetr) result = 1.000000"]),
    ("tqgetr single", None, lambda: eqxb.tqgetr(ResultVariable.IA, -1, 1),
     ["char* opt = IA", "int count", "double result_scalar", "double result_array[3000]",
      "tqgetr(opt, 0, 2, &result_scalar, &error)", "// (tqgetr) result = 1.000000"]),
    ("tqgetr list", None, lambda: eqxb.tqgetr(ResultVariable.IA, -1, -2),
     ["char* opt = IA", "int count", "double result_scalar", "double result_array[3000]",
      "tqgetr(opt, 0, -1, result_array, &error)", "int result", "tqnosc(&result, &error)",
      "// (tqnosc) result = 2", "// (tqgetr) result = 1.0, 1.0"]),
    ("tqgetr phases failing", None, lambda: eqxb.tqgetr(ResultVariable.IA, -2, -1),
     ["char* opt = IA", "int count", "double result_scalar", "double result_array[3000]",
      "tqgetr(opt, -1, 0, result_array, &error)", "tqerr(&msg, &error)"]),
    ("tqgetr failing", None, lambda: eqxb.tqgetr(ResultVariable.A, 5, -1),
     ["char* opt = A", "int count", "double result_scalar", "double result_array[3000]",
      "tqgetr(opt, 6, 0, &result_scalar, &error)", "tqerr(&msg, &error)"]),
    ("tqgdpc", None, lambda: eqxb.tqgdpc(PhaseConstituentVariable.T, 1, 0),
     ["char* opt = T", "double result", "tqgdpc(opt, 2, 1, &result, &error)",
      "// (tqgdpc) result = 6000.000000"]),
    ("tqstxp", define_stream, lambda: eqxb.tqstxp("S1", StreamVariable.V),
     ["char* chr_idents = S1", "char* opt = V", "double result", "tqstxp(chr_idents, opt, &result, &error)"]),
    ("tqstxp failing", None, lambda: eqxb.tqstxp("S9", StreamVariable.H),
     ["char* chr_idents = S9", "char* opt = H", "double result", "tqstxp(chr_idents, opt, &result, &error)",
      "tqerr(&msg, &error)"]),
    ("tqgtlc", None, lambda: eqxb.tqgtlc(1, 0, 0),
     ["double result", "tqgtlc(2, 1, 1, &result, &error)", "// (tqgtlc) result = 1.000000"]),
    ("tqbond failing", None, lambda: eqxb.tqbond(0, 0, 1, 2, 3),
     ["double result", "tqbond(1, 1, 2, 3, 4, &result, &error)", "tqerr(&msg, &error)"]),
]


@pytest.mark.parametrize("label, setup, call, expected", TRANSCRIPTS, ids=[t[0] for t in TRANSCRIPTS])
def test_transcript_lines(co_calculated, transcript, capfd, label, setup, call, expected):
    if setup is not None:
        setup()
    transcript()
    try:
        call()
    except EquilixError:
        assert label.endswith("failing")
    assert transcript() == expected
