"""equilix.core: enumerations, errors, formulas and records as the binding and the object interface use them."""
import enum
import math
import time

import pytest

import equilix.core as core
from equilix.core import (ChemicalFormulaIncomingAmountState, Composition, EquilixError,
                          EquilixPyError, ErrorStrings, PhaseConfig, PhaseConstituentIncomingAmountState,
                          StreamCalculationResult, StreamState, get_error_info_dict, switch_components)

# Every name that equilix.basic and equilix.friendly import from core.
IMPORTED_NAMES = """
EquilixError Status SolutionModel ConfigurationOption IoOption Quantity PressureUnit VolumeUnit
TemperatureUnit EnergyUnit AmountUnit ConditionVariable TargetVariable PhaseMapVariable ResultVariable
PhaseConstituentVariable StreamVariable PhaseConstituentData InteractionVariable LimitVariable FunctionData
FunctionSumVariable get_error_info_dict EquilixPyError ErrorStrings EquilixInfo ThermochemicalSystemConfig
switch_components Composition PhaseConfig PhaseConstituentConfig SystemComponentConfig
EquilibriumCalculationResult StreamCalculationResult PhaseConstituentIncomingAmountState
ChemicalFormulaIncomingAmountState SystemComponentIncomingAmountState StreamState PhaseState
PhaseConstituentState SystemComponentState
""".split()

MEMBERS = {
    "Status": "ENTERED DORMANT ELIMINATED",
    "ConfigurationOption": "E S",
    "IoOption": "FILE ERROR LIST LANGUAGE",
    "Quantity": "Pressure Volume Temperature Energy Amount",
    "PressureUnit": "bar atm Pa kPa psi torr",
    "VolumeUnit": "dm3 cm3 m3 ft3 in3",
    "TemperatureUnit": "K C F",
    "EnergyUnit": "J cal Btu kWh",
    "AmountUnit": "mol gram kg tonne lb",
    "ConditionVariable": "P VT T A IA MU AC CP H S G V AT XT XPT",
    "TargetVariable": "NoTarget P V T IA IA0 MU",
    "PhaseMapVariable": "PF PN TF TN IA0 IAF IAN",
    "LimitVariable": "PLOW PHIGH VLOW VHIGH TLOW THIGH",
    "ResultVariable": "P VT T A IA MU AC pH Eh CP H S G V CPM HM SM GM VM X XP AP",
    "PhaseConstituentVariable": "CP H S G V T",
    "StreamVariable": "CP H S G V",
    "PhaseConstituentData": "H S CP TT HT V GC M CH",
    "InteractionVariable": "G M",
    "FunctionData": "H S Cp Tt Ht V",
    "FunctionSumVariable": "G V",
    "SolutionModel": "PURE IDMX RKMP RKMPM QKTO SUBL SUBLM SUBI SUBG SUBQ SUBM",
}


def test_every_imported_name_exists():
    missing = [n for n in IMPORTED_NAMES if not hasattr(core, n)]
    assert missing == []


@pytest.mark.parametrize("enum_name, names", MEMBERS.items(), ids=list(MEMBERS))
def test_enumeration_members_and_lookup_by_name(enum_name, names):
    cls = getattr(core, enum_name)
    assert issubclass(cls, enum.Enum)
    for name in names.split():
        assert cls[name].name == name
    assert len({m.value for m in cls}) == len(cls)  # no aliases
    with pytest.raises(KeyError):
        cls["no such member"]


def test_equilix_error_forms():
    e = EquilixError(105, "The entered unit number (= 15) is not permitted")
    assert e.args == (105, "The entered unit number (= 15) is not permitted")
    assert (e.code, e.message) == e.args
    assert str(e) == "The entered unit number (= 15) is not permitted"
    wrapped = EquilixError(str(e) + "\n" + "data/CO.dat")
    assert wrapped.code is None and str(wrapped).endswith("\ndata/CO.dat")


def test_py_error_with_an_error_string_member():
    e = EquilixPyError(ErrorStrings.ERROR_PHASE_TRANSITION_LIMIT_EXCEEDED)
    assert e.args == (ErrorStrings.ERROR_PHASE_TRANSITION_LIMIT_EXCEEDED,)
    assert str(e) == ErrorStrings.ERROR_PHASE_TRANSITION_LIMIT_EXCEEDED.value
    assert str(EquilixPyError("A duplicate phase 'X'")) == "A duplicate phase 'X'"


def test_error_info_dict_describes_the_exception_being_handled():
    assert get_error_info_dict() == {"type": None, "code": None, "message": None}
    try:
        raise EquilixError(702, "calculation ended in state 2")
    except EquilixError:
        info = get_error_info_dict()
    assert info == {"type": "EquilixError", "code": 702, "message": "calculation ended in state 2"}


@pytest.mark.parametrize("formula, amounts", [
    ("Fe2O3", {"Fe": 2, "O": 3}),
    ("Cr0.3Mn0.7C", {"Cr": 0.3, "Mn": 0.7, "C": 1}),
    ("Na(OH)2", {"Na": 1, "O": 2, "H": 2}),
    ("Ca3(PO4)2", {"Ca": 3, "P": 2, "O": 8}),
    ("K4[Fe(CN)6]", {"K": 4, "Fe": 1, "C": 6, "N": 6}),
    ("CH3COOH", {"C": 2, "H": 4, "O": 2}),
    ("Co", {"Co": 1}),
    ("CO", {"C": 1, "O": 1}),
    ("H2O ", {"H": 2, "O": 1}),
])
def test_composition_of_formulas(formula, amounts):
    assert Composition(formula).amounts == pytest.approx(amounts)
    assert list(Composition(formula).amounts) == list(amounts)


@pytest.mark.parametrize("formula", ["", "2H", "Na(OH", "NaOH)2", "fe2O3", "H2O!"])
def test_composition_refuses_bad_formulas(formula):
    with pytest.raises(ValueError):
        Composition(formula)


def test_formula_incoming_amount_scales_counts():
    state = ChemicalFormulaIncomingAmountState("Fe2O3", 0.5)
    assert state.scs_A == {"Fe": 1.0, "O": 1.5}
    assert list(state.scs_A.items()) == list(state.scs_A.items())
    assert ChemicalFormulaIncomingAmountState("Fe2O3", 0).scs_A == {"Fe": 0.0, "O": 0.0}


def test_switch_components():
    amounts = {"Fe": 4.0, "O": 5.0}
    result = switch_components(amounts, {"FeO": "FeO", "Fe2O3": "Fe2O3"})
    assert result == pytest.approx({"FeO": 2.0, "Fe2O3": 1.0})
    assert switch_components("CO2", {"C": "C", "O2": {"O": 2}}) == pytest.approx({"C": 1, "O2": 1})
    with pytest.raises(ValueError):
        switch_components({"Fe": 1.0, "S": 1.0}, {"FeO": "FeO"})
    with pytest.raises(ValueError):
        switch_components({"Fe": 1.0}, {"Fe": "Fe", "Fe2": "Fe2"})


def test_config_records():
    phase = PhaseConfig(0, "gas_ideal", core.SolutionModel.IDMX)
    assert phase.pcs == {}
    phase.pcs.update({"C": core.PhaseConstituentConfig(0, "C", 12.0107, {"O": 0.0, "C": 1.0},
                                                       {"O": 0.0, "C": 1.0})})
    assert phase.pcs["C"].index == 0 and phase.pcs["C"].name == "C"
    assert PhaseConfig(1, "x", core.SolutionModel.PURE).pcs == {}  # not shared between records
    system = core.ThermochemicalSystemConfig("CO.dat", {"P": core.PressureUnit.bar})
    system.scs.update({"O": core.SystemComponentConfig(0, "O", 15.9994)})
    system.phs.update({"gas_ideal": phase})
    assert system.phs["gas_ideal"] is phase and system.scs["O"].mm == 15.9994
    info = core.EquilixInfo("text", "826.2.0", {"na": 7000}, {"na": 0})
    assert info.version_number == "826.2.0"


def test_states_start_unwritten_and_hold_their_mappings():
    ph = core.PhaseState(0, "gas", core.Status.ENTERED)
    assert (ph.index, ph.name, ph.status) == (0, "gas", core.Status.ENTERED)
    assert ph.A is None and ph.X is None and ph.CpM is None
    ph.scs.update({"O": core.SystemComponentState(0, "O")})
    ph.pcs.update({"C": core.PhaseConstituentState(0, "C", core.Status.DORMANT)})
    assert core.PhaseState(1, "liquid", core.Status.ENTERED).scs == {}
    sc = core.SystemComponentState(1, "C")
    assert (sc.A, sc.X, sc.AC, sc.MU) == (None, None, None, None)


def test_result_objects_take_five_keywords():
    units = {"P": core.PressureUnit.bar}
    start = time.localtime()
    result = core.EquilibriumCalculationResult(units=units, ts_md5=None, t_start=start, t_end=None,
                                               dt=None)
    assert result.units is units and result.t_start is start
    assert result.scs == {} and result.phs == {} and result.IAs == [] and result.error is None
    result.IAs.extend([core.SystemComponentIncomingAmountState("O", 1.0)])
    assert result.IAs[0].A == 1.0
    stream_result = StreamCalculationResult(units=units, ts_md5=None, t_start=None, t_end=None, dt=0.5)
    assert stream_result.streams == {} and stream_result.dCp is None and stream_result.dt == 0.5
    assert isinstance(stream_result, core.EquilibriumCalculationResult)
    with pytest.raises(TypeError):
        core.EquilibriumCalculationResult(units)


def test_stream_state_total_amount_follows_its_entries():
    stream = StreamState("feed", 1000.0, 1.0, {"A": core.AmountUnit.mol})
    assert stream.A == 0.0 and stream.A_pcs == []
    stream.A_pcs.append(PhaseConstituentIncomingAmountState("gas_ideal", "CO", 1.0))
    stream.A_pcs.append(PhaseConstituentIncomingAmountState("gas_ideal", "O2", 0.5))
    assert stream.A == 1.5
    stream.A_pcs[0]._A = 3.0  # a later amount for the same constituent replaces the first
    assert stream.A_pcs[0].A == 3.0 and stream.A == 3.5
    assert (stream.A_pcs[1].ph, stream.A_pcs[1].pc) == ("gas_ideal", "O2")
    assert math.isclose(StreamState("s", 1.0, 1.0, {}).A, 0.0)
