"""The equilibrium side of equilix.friendly: conditions, result getters, timing and
listing capture of EquilibriumCalculationBase."""
import json
import time
from pathlib import Path

import pytest

import equilix.basic as eqxb
import equilix.friendly as eqxf
from equilix.core import (ConditionVariable, EquilixError, IoOption, PressureUnit,
                          TemperatureUnit)

from conftest import shared_data_file

REFERENCE = Path(__file__).parents[2] / ".." / "shared" / "reference" / "equilibria.json"

EQ = eqxf.EquilibriumCalculationBase
TS = eqxf.ThermochemicalSystem

SYSTEM_LEVEL_TEXT = ("System-level conditions cannot be removed. Please overwrite unwanted system "
                     "conditions with further calls to 'tqsetc' or 'tqstec'.")


def reference_case(temperature, amounts):
    if not REFERENCE.is_file():
        pytest.skip("reference results not found (../shared/reference is absent)")
    cases = json.loads(REFERENCE.read_text())
    return next(c for c in cases if c["data_file"] == "CO.dat" and c["temperature"] == temperature
                and c["amounts"] == amounts)["results"]


@pytest.fixture
def co():
    """CO.dat loaded through ThermochemicalSystem (components O, C; gas_ideal first)."""
    path = shared_data_file("CO.dat")
    try:
        TS.load(path)
    except EquilixError as e:
        pytest.skip("CO.dat does not load yet: %s" % (e.args,))
    eqxf.Units.set_P_unit(PressureUnit.atm)


def calculate(temperature, amounts):
    """Set the conditions through EquilibriumCalculationBase and calculate."""
    assert EQ.set_eq_T(temperature) == 7071
    assert EQ.set_eq_P(1.0) == 7071
    for sc, amount in amounts.items():
        eqxb.tqsetc(ConditionVariable.IA, -1, TS.get_index_sc(sc), amount)
    calc = getattr(eqxf, "EquilibriumCalculation", None)
    if calc is not None and hasattr(calc, "calculate_eq"):
        calc.calculate_eq()
    else:
        eqxb.tqce()


# ---------------------------------------------------------------------------
# An equilibrium against the reference results

@pytest.mark.parametrize("temperature, amounts", [
    (1600.0, {"C": 1.0, "O": 1.0}),  # gas and graphite
    (3000.0, {"C": 1.0, "O": 2.0}),  # gas alone
])
def test_getters_match_the_reference(co, temperature, amounts):
    ref = reference_case(temperature, amounts)
    calculate(temperature, amounts)
    assert EQ.get_eq_T() == pytest.approx(temperature)
    assert EQ.get_eq_P() == pytest.approx(1.0)
    assert EQ.get_eq_G() == pytest.approx(ref["integral_gibbs_energy_J"], rel=1e-6)

    potentials = ref["element_potentials_J_per_mol"]
    names = TS.get_name_scs()
    assert EQ.get_eq_MU_scs() == pytest.approx([potentials[n] for n in names], rel=1e-6)
    for i, name in enumerate(names):
        assert EQ.get_eq_MU_sc(name) == EQ.get_eq_MU_sc(i) == EQ.get_eq_MU_scs()[i]
        assert EQ.get_eq_A_sc(name) == pytest.approx(amounts[name])
    assert sum(EQ.get_eq_X_scs()) == pytest.approx(1.0)

    stable = {p["name"]: p["moles"] for p in ref["stable_phases"]}
    phase_amounts = EQ.get_eq_A_phs()
    assert len(phase_amounts) == TS.get_count_phs()
    for i, name in enumerate(TS.get_name_phs()):
        expected = stable.get(name, 0.0)
        assert phase_amounts[i] == pytest.approx(expected, rel=1e-3, abs=1e-9)
        assert EQ.get_eq_A_ph(name) == EQ.get_eq_A_ph(i) == phase_amounts[i]
    assert EQ.get_eq_A() == pytest.approx(sum(phase_amounts))


def test_constituent_and_in_phase_getters_agree(co):
    ref = reference_case(1600.0, {"C": 1.0, "O": 1.0})
    calculate(1600.0, {"C": 1.0, "O": 1.0})
    gas = ref["stable_phases"][0]
    assert gas["name"] == "gas_ideal"
    pcs = TS.get_name_pcs_in_ph("gas_ideal")
    amounts = EQ.get_eq_A_pcs_in_ph("gas_ideal")
    assert amounts == EQ.get_eq_A_pcs_in_ph(TS.get_index_ph("gas_ideal"))
    assert len(amounts) == len(pcs)
    assert sum(amounts) == pytest.approx(EQ.get_eq_A_ph("gas_ideal"))
    i_co2 = pcs.index("CO2")
    assert amounts[i_co2] / sum(amounts) == pytest.approx(
        gas["species_mole_fractions"]["CO2"], rel=1e-3)
    assert EQ.get_eq_A_pc("gas_ideal", "CO2") == EQ.get_eq_A_pc("gas_ideal", i_co2) \
        == amounts[i_co2]
    assert EQ.get_eq_MU_pcs_in_ph("gas_ideal")[i_co2] == EQ.get_eq_MU_pc("gas_ideal", "CO2")

    # the flat list runs phase by phase, constituent by constituent
    flat = EQ.get_eq_A_pcs()
    assert len(flat) == TS.get_count_pcs()
    assert flat == [a for ph in range(TS.get_count_phs()) for a in EQ.get_eq_A_pcs_in_ph(ph)]
    assert EQ.get_eq_IA_pcs() == [0.0] * len(flat)  # amounts were given per component

    # components inside a phase: the gas holds all O and the C not in graphite
    in_gas = EQ.get_eq_A_scs_in_ph("gas_ideal")
    assert in_gas == [EQ.get_eq_A_sc_in_ph("gas_ideal", sc) for sc in TS.get_name_scs()]
    assert in_gas[TS.get_index_sc("O")] == pytest.approx(1.0)
    assert sum(EQ.get_eq_X_scs_in_ph("gas_ideal")) == pytest.approx(1.0)


def test_getters_reach_the_same_values_through_subclasses(co):
    calculate(1600.0, {"C": 1.0, "O": 1.0})
    for name in ["EquilibriumCalculation", "StreamCalculation"]:
        cls = getattr(eqxf, name, None)
        if cls is None:
            continue
        assert cls.get_eq_A_phs() == EQ.get_eq_A_phs()
        assert cls.get_eq_MU_scs() == EQ.get_eq_MU_scs()


def test_getters_follow_the_current_units(co):
    calculate(1600.0, {"C": 1.0, "O": 1.0})
    eqxf.Units.set_T_unit(TemperatureUnit.C)
    assert EQ.get_eq_T() == pytest.approx(1600.0 - 273.15)


# ---------------------------------------------------------------------------
# Conditions

def test_phase_conditions_by_name_and_index(co):
    gas = TS.get_index_ph("gas_ideal")
    assert EQ.set_eq_H(0.0) == 7071
    assert EQ.set_eq_H_ph("gas_ideal", 0.0) == EQ.set_eq_H_ph(gas, 0.0) == 7071
    # precipitation only for a mixture phase
    assert EQ.set_eq_A_ph("gas_ideal", -1.0) == 7071
    assert EQ.set_eq_A_ph("C_Graphite(s)", 0.0) == 7071
    with pytest.raises(EquilixError) as e:
        EQ.set_eq_A_ph("C_Graphite(s)", -1.0)
    assert e.value.args[0] == 402


@pytest.mark.parametrize("call, error, args", [
    # the variable type is tested before the phase is looked up
    (lambda: EQ._set_eq_condition_ph("H", "no such phase", 1.0), TypeError,
     ("Invalid variable type. ConditionVariable expected.",)),
    (lambda: EQ._set_eq_condition_sys("T", 1000.0), TypeError,
     ("Invalid option type. ConditionVariable expected.",)),
    (lambda: EQ.set_eq_H_ph(-1, 1.0), KeyError, (-1,)),
    (lambda: EQ.set_eq_V_ph("GAS_IDEAL", 1.0), KeyError, ("GAS_IDEAL",)),
    (lambda: EQ.remove_eq_condition(EQ.set_eq_T(1000.0)), EquilixError, (SYSTEM_LEVEL_TEXT,)),
    (lambda: EQ.set_eq_T("hot"), TypeError, None),
])
def test_condition_errors(co, call, error, args):
    with pytest.raises(error) as e:
        call()
    if args is not None:
        assert e.value.args == args


def test_removal_of_conditions(co):
    number = eqxb.tqsetc(ConditionVariable.IA, -1, TS.get_index_sc("C"), 1.0)
    assert number != 7071
    assert EQ.remove_eq_condition(number) is None
    with pytest.raises(EquilixError) as e:
        EQ.remove_eq_condition(number)
    assert e.value.args[0] == 404
    assert EQ.remove_eq_conditions_IA() is None
    assert EQ.remove_eq_conditions_all() is None


def test_setters_go_through_the_dispatch_method_of_the_class(co):
    calls = []

    class Recording(EQ):
        @classmethod
        def _set_eq_condition_sys(cls, variable, value):
            calls.append((variable, value))
            return "sys"

        @classmethod
        def _set_eq_condition_ph(cls, variable, ph, value):
            calls.append((variable, ph, value))
            return "ph"

    assert Recording.set_eq_Cp(2) == "sys"
    assert Recording.set_eq_G_ph("gas_ideal", 3) == "ph"
    assert calls == [(ConditionVariable.CP, 2.0), (ConditionVariable.G, "gas_ideal", 3.0)]
    assert all(type(c[-1]) is float for c in calls)


# ---------------------------------------------------------------------------
# Results without a valid calculation

@pytest.mark.parametrize("getter, args", [
    ("get_eq_G", ()), ("get_eq_T", ()), ("get_eq_MU_sc", ("C",)), ("get_eq_X_scs", ()),
    ("get_eq_A_sc_in_ph", ("gas_ideal", "O")), ("get_eq_A_ph", ("gas_ideal",)),
    ("get_eq_VM_phs", ()), ("get_eq_H_pc", ("gas_ideal", "CO")), ("get_eq_A_pcs", ()),
    ("get_eq_IA_pcs_in_ph", ("gas_ideal",)),
])
def test_getters_before_a_calculation_raise_517(co, getter, args):
    with pytest.raises(EquilixError) as e:
        getattr(EQ, getter)(*args)
    assert e.value.args[0] == 517


@pytest.mark.parametrize("call, error, args", [
    (lambda: EQ.get_eq_A_sc(-1), KeyError, (-1,)),
    (lambda: EQ.get_eq_A_sc_in_ph("nope", "Xx"), KeyError, ("Xx",)),  # component first
    (lambda: EQ.get_eq_A_pc("nope", "Xx"), KeyError, ("nope",)),      # phase first
    (lambda: EQ.get_eq_A_pc("gas_ideal", "Xx"), KeyError, ("Xx",)),
    (lambda: EQ.get_eq_A_sc("count"), TypeError, None),
    (lambda: EQ.get_eq_A_pcs_in_ph("count"), TypeError, None),
    (lambda: EQ.get_eq_P(0), TypeError, None),
])
def test_getter_lookup_errors(co, call, error, args):
    with pytest.raises(error) as e:
        call()
    if args is not None:
        assert e.value.args == args


# ---------------------------------------------------------------------------
# Timing

def test_timing_is_kept_per_class():
    class Timed(EQ):
        pass

    before = time.time()
    Timed._start_calc()
    assert Timed.t_start >= before and Timed.t_end is None and Timed.dt is None
    Timed._end_calc()
    assert Timed.dt == Timed.t_end - Timed.t_start >= 0.0
    assert EQ.t_start is None

    class Untimed(EQ):
        pass

    with pytest.raises(TypeError):
        Untimed._end_calc()
    assert isinstance(Untimed.t_end, float)


# ---------------------------------------------------------------------------
# Listing capture

def test_settings_listing_is_captured(co, capfd):
    listing = EQ.get_str_inputs()
    assert isinstance(listing, str) and listing.strip()
    assert "\r" not in listing
    assert eqxb.tqgio(IoOption.LIST) == 6
    assert capfd.readouterr().out == ""


def test_listing_capture_removes_its_file(co):
    file_name, old = EQ._list_to_file()
    assert old == 6 and eqxb.tqgio(IoOption.LIST) == eqxf.LIST_FILE_NUMBER
    assert Path(file_name).is_file()
    eqxb.tqshow()
    text = EQ._list_back(file_name, old)
    assert "T = 1000.00000000 K" in text
    assert not Path(file_name).exists()
    assert eqxb.tqgio(IoOption.LIST) == 6


def test_settings_listing_before_a_load_raises_104_and_restores_list():
    eqxb.tqini()
    with pytest.raises(EquilixError) as e:
        EQ.get_str_inputs()
    assert e.value.args[0] == 104
    assert eqxb.tqgio(IoOption.LIST) == 6
