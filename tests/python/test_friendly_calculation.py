"""Calculation classes of equilix.friendly: conditions, an equilibrium through
EquilibriumCalculation against the reference results, the result object, and the
texts of the errors that the object interface reports itself."""
import json
import math
from pathlib import Path

import pytest

import equilix.friendly as eqx
from equilix.core import (AmountUnit, ConditionVariable, EquilibriumCalculationResult, EquilixError,
                          EquilixPyError, PhaseConstituentIncomingAmountState, PressureUnit,
                          Status, SystemComponentIncomingAmountState, TargetVariable,
                          TemperatureUnit)

from conftest import shared_data_file

REFERENCE = Path(__file__).parents[2] / ".." / "shared" / "reference" / "equilibria.json"
EC = eqx.EquilibriumCalculation


def reference_case(temperature, amounts):
    if not REFERENCE.is_file():
        pytest.skip("reference results not found (../shared/reference is absent)")
    cases = json.loads(REFERENCE.read_text())
    return next(c for c in cases if c["data_file"] == "CO.dat" and c["temperature"] == temperature
                and c["amounts"] == amounts)["results"]


@pytest.fixture
def co():
    """CO.dat (components O, C; gas_ideal with 12 constituents, then C_Graphite(s)) in
    K, atm, J and mol."""
    eqx.ThermochemicalSystem.load(shared_data_file("CO.dat"))
    eqx.Units.set_P_unit(PressureUnit.atm)
    eqx.Units.set_T_unit(TemperatureUnit.K)
    eqx.Units.set_A_unit(AmountUnit.mol)


def run_case(temperature, amounts, **kwargs):
    EC.set_eq_T(temperature)
    EC.set_eq_P(1.0)
    for element, amount in amounts.items():
        EC.set_IA_sc(element, amount)
    return EC.calculate_eq(return_result=True, **kwargs)


@pytest.mark.parametrize("temperature, amounts", [
    (1600.0, {"C": 1.0, "O": 1.0}),  # gas and graphite
    (3000.0, {"C": 1.0, "O": 2.0}),  # gas alone
])
def test_equilibrium_result_object_matches_the_reference(co, temperature, amounts):
    ref = reference_case(temperature, amounts)
    result = run_case(temperature, amounts)
    assert type(result) is EquilibriumCalculationResult
    assert result.T == pytest.approx(temperature)
    assert result.P == pytest.approx(1.0)
    assert result.G == pytest.approx(ref["integral_gibbs_energy_J"], rel=1e-6)
    assert result.GM * result.A == pytest.approx(result.G, rel=1e-9)
    for element, mu in ref["element_potentials_J_per_mol"].items():
        assert result.scs[element].MU == pytest.approx(mu, rel=1e-6)
    # System components: fractions over the element amounts.
    assert list(result.scs) == ["O", "C"]
    total = sum(amounts.values())
    for element, amount in amounts.items():
        sc = result.scs[element]
        assert sc.A == pytest.approx(amount)
        assert sc.X == pytest.approx(amount / total)
    # Phases by name, in index order, with their amounts, statuses and constituents.
    stable = {p["name"]: p["moles"] for p in ref["stable_phases"]}
    names = list(result.phs)
    assert names[:2] == ["gas_ideal", "C_Graphite(s)"]
    for name, ph in result.phs.items():
        assert ph.name == name and isinstance(ph.status, Status)
        assert ph.A == pytest.approx(stable.get(name, 0.0), rel=1e-5, abs=1e-7)
    gas = result.phs["gas_ideal"]
    assert gas.index == 0 and len(gas.pcs) == 12 and list(gas.scs) == ["O", "C"]
    assert sum(pc.A for pc in gas.pcs.values()) == pytest.approx(gas.A, rel=1e-9)
    fractions = ref["stable_phases"][0]["species_mole_fractions"]
    for name in ("CO", "CO2"):
        assert gas.pcs[name].X == pytest.approx(fractions[name], rel=1e-3)
    # Carbon is conserved between the gas and graphite.
    assert gas.scs["C"].A + result.phs["C_Graphite(s)"].A == pytest.approx(amounts["C"], rel=1e-9)
    # Incoming amounts: system components only, in index order.
    assert result.IAs == [SystemComponentIncomingAmountState(e, amounts[e]) for e in ("O", "C")]
    assert isinstance(result.str_inputs, str) and result.str_inputs
    assert result.error is None


def test_absent_phase_and_timing(co):
    result = run_case(3000.0, {"C": 1.0, "O": 2.0})
    graphite = result.phs["C_Graphite(s)"]
    assert graphite.A == 0.0
    assert graphite.X is None and graphite.G is None  # not written for an absent phase
    assert all(sc.A == 0.0 and sc.X is None for sc in graphite.scs.values())
    assert EC.dt == pytest.approx(EC.t_end - EC.t_start)
    assert result.dt == EC.dt and result.t_start is not None
    assert result.units["A"] is AmountUnit.mol


def test_component_at_zero_amount_has_nan_potential(co):
    result = run_case(1600.0, {"C": 1.0, "O": 0.0})
    assert result.scs["O"].A == 0.0
    assert result.scs["O"].X == 0.0
    assert math.isnan(result.scs["O"].AC) and math.isnan(result.scs["O"].MU)


def test_constituent_amounts_and_formulas(co):
    EC.set_eq_T(1600.0)
    EC.set_eq_P(1.0)
    EC.set_IA_pc("gas_ideal", "CO2", 0.5)
    EC.set_IA_pc(0, "CO", 0.25)
    EC.set_IA_sc(1, 0.1)
    result = EC.calculate_eq(return_result=True)
    assert result.IAs == [PhaseConstituentIncomingAmountState("gas_ideal", "CO", 0.25),
                          PhaseConstituentIncomingAmountState("gas_ideal", "CO2", 0.5),
                          # the engine reports a component's whole incoming amount
                          SystemComponentIncomingAmountState("O", pytest.approx(1.25)),
                          SystemComponentIncomingAmountState("C", pytest.approx(0.85))]
    # Formulas replace the incoming amounts of all components; constituents stay.
    numbers = EC.set_IA_cfs(["CO2", "C"], [1.0, 2.0])
    assert len(numbers) == 2
    EC.remove_eq_conditions_IA()
    EC.set_IA_cfs(["CO2", "C", "O"], [1.0, 2.0])
    result = EC.calculate_eq(return_result=True)
    assert result.scs["O"].A == pytest.approx(2.0)
    assert result.scs["C"].A == pytest.approx(3.0)


def test_formulas_in_a_mass_unit(co):
    eqx.Units.set_A_unit(AmountUnit.gram)
    EC.set_eq_T(1600.0)
    EC.set_eq_P(1.0)
    EC.set_IA_cfs(["CO2"], [44.0])
    result = EC.calculate_eq(return_result=True)
    assert result.A == pytest.approx(44.0)
    mm_c, mm_o = eqx.ThermochemicalSystem.get_mm_sc("C"), eqx.ThermochemicalSystem.get_mm_sc("O")
    assert result.scs["C"].A == pytest.approx(44.0 * mm_c / (mm_c + 2 * mm_o))


def test_target_search_for_the_temperature(co):
    EC.set_eq_P(1.0)
    EC.set_IA_sc("C", 1.0)
    EC.set_IA_sc("O", 1.0)
    EC.set_target_formation_of_ph("C_Graphite(s)")
    T = EC.calculate_eq_T(1000.0)
    assert isinstance(T, float)
    result = EC.get_result_object()
    assert result.T == pytest.approx(T)
    assert result.phs["C_Graphite(s)"].A == pytest.approx(0.0, abs=1e-6)
    with pytest.raises(TypeError, match=r"^Invalid variable type\. TargetVariable expected\.$"):
        EC._calculate_eq(ConditionVariable.T, 1000.0, 0)


@pytest.mark.parametrize("call, text", [
    (lambda: EC.set_IA_sc(-1, 1.0), "System component '-1' does not exist."),
    (lambda: EC.set_IA_sc("Fe", 1.0), "System component 'Fe' does not exist."),
    (lambda: EC.set_IA_pc("liquid", "CO", 1.0), "Phase 'liquid' does not exist."),
    (lambda: EC.set_IA_pc(0, 12, 1.0), "Phase constituent '12' of phase '0' does not exist."),
    (lambda: EC.set_eq_AC_pc("gas_ideal", "CO3", 1.0),
     "Phase constituent 'CO3' of phase 'gas_ideal' does not exist."),
    (lambda: EC._set_eq_condition_pc(ConditionVariable.IA, "liquid", "CO", "x"),
     "Phase 'liquid' does not exist."),
    (lambda: EC.set_target_formation_of_ph(-1), "Phase '-1' does not exist."),
    (lambda: EC.set_target_AC_pc(0, "X", 0.5), "Phase constituent 'X' of phase '0' does not exist."),
    (lambda: EC.set_target_XT_sc_in_ph("Fe", "liquid", 0.3), "System component 'Fe' does not exist."),
])
def test_names_that_do_not_exist(co, call, text):
    with pytest.raises(EquilixPyError) as info:
        call()
    assert str(info.value) == text


def test_argument_and_engine_errors(co):
    with pytest.raises(TypeError, match=r"^Invalid variable type\. ConditionVariable expected\.$"):
        EC._set_eq_condition_sc(TargetVariable.IA, 0, 1.0)
    with pytest.raises(TypeError):
        EC.set_IA_sc(0, "one")
    with pytest.raises(TypeError):
        EC.set_IA_cfs(("CO",), [1.0])
    with pytest.raises(EquilixError) as info:
        EC.set_eq_AC_sc("C", 1.0)
    assert info.value.code == 502
    with pytest.raises(KeyError):
        eqx.StreamCalculation.set_target_formation_of_ph("liquid")
    with pytest.warns(DeprecationWarning, match="renamed to `set_target_formation_of_ph`"):
        EC.set_tg_formation_of_ph("C_Graphite(s)")


def test_error_result_object_after_a_failed_read(co):
    with pytest.raises(EquilixError):
        EC.get_result_object()
    result = EC.get_result_object(error=True)
    assert result.error["type"] is None and result.G is None and result.IAs == []
    assert isinstance(result.str_inputs, str)


def test_temperature_phase_map(co):
    EC.set_eq_P(1.0)
    pm = eqx.PhaseMapCalculation
    pm.set_IA_sc("C", 1.0)
    pm.set_IA_sc("O", 1.0)
    results = pm.calculate_ph_txs_T(500.0, 1500.0)
    temperatures = [r.T for r in results]
    assert temperatures == sorted(temperatures) and len(results) >= 2
    assert temperatures[0] == pytest.approx(500.0) and temperatures[-1] == pytest.approx(1500.0)
    assert all(r.dt is None for r in results) and pm.dt is not None
    with pytest.raises(TypeError, match=r"^Invalid var_next type\. PhaseMapVariable expected\.$"):
        pm._calculate_ph_txs(eqx.PhaseMapVariable.TF, TargetVariable.T, 500.0, 1500.0, False)


def test_stream_reaction(co):
    sc = eqx.StreamCalculation
    sc.remove_sts()
    sc.create_st("feed", 300.0, 1.0)
    sc.set_IA_pc("feed", "C_Graphite(s)", "-", 1.0)
    sc.set_IA_pc("feed", 0, "O2", 0.5)
    assert [(e.ph, e.pc, e.A) for e in sc.streams["feed"].A_pcs] == [
        ("C_Graphite(s)", "C_Graphite(s)", 1.0), ("gas_ideal", "O2", 0.5)]
    result = sc.stream_reaction_result(list(sc.streams.values()), T=1600.0)
    assert result.T == pytest.approx(1600.0)
    assert result.dH == pytest.approx(sc.get_eq_dH())
    assert result.G == pytest.approx(result.GM * result.A)
    assert result.streams["feed"] is sc.streams["feed"]
    sc.get_result_object(stream_extensive_properties=True)
    assert result.streams["feed"].H == pytest.approx(sc.get_st_H("feed"))
    assert result.dH == pytest.approx(result.H - result.streams["feed"].H, rel=1e-6)
    with pytest.warns(DeprecationWarning, match="total enthalpy"):
        assert sc.get_eq_H() == pytest.approx(result.H)
    sc.remove_sts()
    assert sc.streams == {}
