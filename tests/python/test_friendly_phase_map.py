"""One-dimensional phase maps through PhaseMapCalculation (temperature, pressure and
incoming amounts) and the incoming-amount target of EquilibriumCalculation, checked
against the reference's boundaries and against plain equilibria at the found values."""
import json
from pathlib import Path

import pytest

import equilix.friendly as eqx
from equilix.core import AmountUnit, EquilibriumCalculationResult, PressureUnit, TemperatureUnit

from conftest import shared_data_file

TRANSITIONS = Path(__file__).parents[2] / ".." / "shared" / "reference" / "transitions.json"
EC = eqx.EquilibriumCalculation
PM = eqx.PhaseMapCalculation


def present(result):
    """Phases with an amount, by base name (a miscibility-gap copy "X#2" counts as "X")."""
    return sorted(name.split("#")[0] for name, ph in result.phs.items() if ph.A > 1e-9)


def load(file_name, amounts, T=1000.0, P=1.0):
    eqx.ThermochemicalSystem.load(shared_data_file(file_name))
    eqx.Units.set_P_unit(PressureUnit.atm)
    eqx.Units.set_T_unit(TemperatureUnit.K)
    eqx.Units.set_A_unit(AmountUnit.mol)
    EC.remove_eq_conditions_all()
    EC.set_eq_T(T)
    EC.set_eq_P(P)
    for element, amount in amounts.items():
        EC.set_IA_sc(element, amount)


def plain_set(T=None, P=None):
    if T is not None:
        EC.set_eq_T(T)
    if P is not None:
        EC.set_eq_P(P)
    return present(EC.calculate_eq(return_result=True))


def reference_pair(pair_id):
    if not TRANSITIONS.is_file():
        pytest.skip("reference transitions not found (../shared/reference is absent)")
    return next(p for p in json.loads(TRANSITIONS.read_text())["pairs"] if p["id"] == pair_id)


@pytest.mark.parametrize("pair_id", ["CO_C1_O1.2", "CsI_Cs1_I1", "AlMg_Al0.5_Mg0.5", "ZIRC_Zr0.9_O0.1"])
def test_temperature_map_finds_the_reference_boundaries(pair_id):
    pair = reference_pair(pair_id)
    lo, hi = pair["T_interval_K"]
    load(pair["data_file"], pair["amounts_mol"], lo)
    results = PM.calculate_ph_txs_T(lo, hi)
    assert all(type(r) is EquilibriumCalculationResult for r in results)
    temperatures = [r.T for r in results]
    assert temperatures == sorted(temperatures)
    assert temperatures[0] == pytest.approx(lo) and temperatures[-1] == pytest.approx(hi)
    inner = temperatures[1:-1]
    # The engine's own offsets where the reference switches late (see the C++ test's table).
    accepted = {523.082: 523.2382, 1456.5664: 1456.4687, 2068.6367: 2069.0030}
    expected = [accepted.get(t["T_K"], t["T_K"]) for t in pair["expected_phase_map"]["transitions"]]
    merged = [t for i, t in enumerate(inner) if i == 0 or t - inner[i - 1] >= 0.01]
    assert len(merged) == len(expected), merged
    for found, want in zip(merged, expected):
        assert found == pytest.approx(want, abs=0.05)


def test_temperature_map_without_a_calculation_before_it():
    # AlMg Al 0.6 Mg 0.4: ALMG_EPS stable between 523 and 683 K. The map is the
    # first calculation after the load; from 400 K it once ended with error 711,
    # from 500 K it reported where ALMG_EPS leaves as the place where it forms.
    for start in (400.0, 500.0):
        load("AlMg-Liang.dat", {"Al": 0.6, "Mg": 0.4}, start)
        results = PM.calculate_ph_txs_T(start, 1200.0)
        inner = [r.T for r in results[1:-1]]
        assert inner == pytest.approx([523.238, 682.926, 722.719, 724.680], abs=0.01)
        for T in inner:
            assert plain_set(T - 0.01) != plain_set(T + 0.01)


def test_pressure_map_and_the_plain_equilibria_beside_its_boundary():
    # CO.dat at 1000 K: graphite forms as the pressure rises (C + CO2 = 2 CO).
    load("CO.dat", {"C": 1.0, "O": 1.2}, 1000.0, 0.01)
    results = PM.calculate_ph_txs_P(0.01, 10.0)
    pressures = [r.P for r in results]
    assert pressures == sorted(pressures) and len(results) == 3
    boundary = results[1].P
    assert 0.01 < boundary < 10.0
    assert "C_Graphite(s)" not in plain_set(P=boundary * (1 - 1e-5))
    assert "C_Graphite(s)" in plain_set(P=boundary * (1 + 1e-5))


def test_amount_map_and_the_incoming_amount_target_agree():
    # CO.dat with 1 mol C at 1000 K and O2 added to the gas: graphite is used up.
    load("CO.dat", {"C": 1.0}, 1000.0)
    ranges = [PM.IA_range("gas_ideal", "O2", 0.5, 0.7)]
    results = PM.calculate_ph_txs_IA(ranges)
    assert len(results) == 3
    assert "C_Graphite(s)" in present(results[0]) and "C_Graphite(s)" not in present(results[-1])
    o2_map = results[1].IAs
    amount = next(ia.A for ia in o2_map if getattr(ia, "pc", None) == "O2")

    # The same amount as a target: where graphite is at its boundary.
    load("CO.dat", {"C": 1.0}, 1000.0)
    EC.set_target_formation_of_ph("C_Graphite(s)")
    [(ph, pc, target)] = EC.calculate_eq_IA([("gas_ideal", "O2", 0.5, 0.7)])
    assert (ph, pc) == ("gas_ideal", "O2")
    assert target == pytest.approx(amount, rel=1e-6)
    for factor, has_graphite in ((1 - 1e-5, True), (1 + 1e-5, False)):
        load("CO.dat", {"C": 1.0}, 1000.0)
        EC.set_IA_pc("gas_ideal", "O2", target * factor)
        assert ("C_Graphite(s)" in plain_set()) is has_graphite
