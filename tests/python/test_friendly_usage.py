"""equilix.friendly as a user meets it: captures that leave nothing behind, a
module that is set up once, incoming amounts that name what produced them."""
import ctypes
import os
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

import equilix.basic as eqxb
import equilix.friendly as eqxf
from equilix.core import AmountUnit, EquilixError, IoOption

from conftest import shared_data_file

EC = eqxf.EquilibriumCalculation
TS = eqxf.ThermochemicalSystem
TEST_DATA = Path(__file__).parents[1] / "data"


@pytest.fixture
def co():
    TS.load(shared_data_file("CO.dat"))
    EC.remove_eq_conditions_all()
    EC.set_eq_T(1600.0)
    EC.set_eq_P(1.0)


def temporary_files():
    return set(os.listdir(tempfile.gettempdir()))


# ---------------------------------------------------------------------------
# Listing captures

def test_result_objects_and_maps_leave_no_file(co, capsys):
    before = temporary_files()
    EC.set_IA_sc("C", 1.0)
    EC.set_IA_sc("O", 1.5)
    for t in (1000.0, 1500.0, 2000.0):
        EC.set_eq_T(t)
        assert EC.calculate_eq(return_result=True).T == pytest.approx(t)
    EC.calculate_eq(print_results=True)
    assert "gas_ideal" in capsys.readouterr().out
    steps = eqxf.PhaseMapCalculation.calculate_ph_txs_T(500.0, 3000.0)
    assert len(steps) >= 2
    assert temporary_files() == before
    assert eqxb.tqgio(IoOption.LIST) == 6


@pytest.mark.parametrize("call", [
    # 516: an estimate asked for before any result exists.
    lambda: EC.calculate_eq(print_results=True, estimate=True),
    # No incoming amounts: the engine refuses the listed calculation.
    lambda: (EC.remove_eq_conditions_IA(), EC.calculate_eq(print_results=True)),
    # A target search with no target set.
    lambda: EC.calculate_eq_T(1000.0, print_results=True),
])
def test_failed_listed_calculation_restores_the_list_unit(co, call, capsys):
    EC.set_IA_sc("C", 1.0)
    EC.set_IA_sc("O", 1.0)
    before = temporary_files()
    with pytest.raises(EquilixError):
        call()
    assert eqxb.tqgio(IoOption.LIST) == 6
    assert temporary_files() == before
    assert capsys.readouterr().out == ""
    # Listing works again at once, without a new load.
    EC.set_IA_sc("C", 1.0)
    EC.set_IA_sc("O", 1.0)
    EC.calculate_eq(print_results=True)
    assert "gas_ideal" in capsys.readouterr().out


def test_capture_keeps_a_user_list_unit_number(co):
    eqxb.tqcio(IoOption.LIST, 21)
    text = eqxf.EquilibriumCalculationBase.get_str_inputs()
    assert "T = 1600" in text
    assert eqxb.tqgio(IoOption.LIST) == 21


# ---------------------------------------------------------------------------
# Module set-up

def test_second_import_after_removal_is_refused():
    code = "\n".join([
        "import sys, importlib",
        "import equilix.friendly as first",
        "del sys.modules['equilix.friendly']",
        "try:",
        "    import equilix.friendly",
        "except RuntimeError as e:",
        "    print('refused:', e)",
        "sys.modules['equilix.friendly'] = first",
        "assert importlib.reload(first) is first",
        "import equilix.friendly as again",
        "print('same:', again is first)",
    ])
    env = dict(os.environ, EQXX_RUN_PARALLEL="1")
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                          timeout=60, cwd=os.path.dirname(__file__))
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        "refused: Module 'friendly' has already been imported. Re-initialisation is not supported.",
        "same: True"]


def test_classes_without_documentation():
    assert eqxf.StreamCalculation.__doc__ is None
    assert eqxf.PhaseMapCalculation.__doc__ is None
    assert eqxf.EquilibriumCalculation.__doc__


# ---------------------------------------------------------------------------
# Incoming amounts of a result

def test_result_incoming_amounts_are_those_that_produced_it(co):
    EC.set_IA_sc("C", 1.0)
    EC.set_IA_sc("O", 3.0)
    EC.calculate_eq()
    expected = {"C": 1.0, "O": 3.0}
    assert {r.sc: r.A for r in EC.get_result_object().IAs} == expected
    # New conditions, set in the other order, without a new calculation.
    EC.remove_eq_conditions_IA()
    EC.set_IA_sc("O", 2.0)
    EC.set_IA_sc("C", 9.0)
    assert {r.sc: r.A for r in EC.get_result_object().IAs} == expected
    EC.remove_eq_conditions_IA()
    assert {r.sc: r.A for r in EC.get_result_object().IAs} == expected
    # The next calculation reports its own.
    EC.set_IA_sc("O", 2.0)
    EC.set_IA_sc("C", 9.0)
    EC.calculate_eq()
    assert {r.sc: r.A for r in EC.get_result_object().IAs} == {"C": 9.0, "O": 2.0}


def test_constituent_amounts_are_counted_again_in_the_components(co):
    # The component records hold the whole incoming matter, constituent
    # amounts included; the constituent records come first.
    EC.set_IA_pc("gas_ideal", "CO2", 1.0)
    EC.set_IA_sc("C", 0.5)
    EC.calculate_eq()
    records = EC.get_result_object().IAs
    assert [(type(r).__name__, r.A) for r in records][:1] == [
        ("PhaseConstituentIncomingAmountState", 1.0)]
    assert {r.sc: r.A for r in records[1:]} == {"O": 2.0, "C": 1.5}


# ---------------------------------------------------------------------------
# Formulas in system components that are not the elements

def change_components(engine_lib, *names):
    block = b"".join(n.encode().ljust(8) for n in names)
    err = ctypes.c_int32(0)
    engine_lib.TQCSC(ctypes.c_char_p(block), ctypes.c_int64(8), ctypes.byref(err))
    return err.value


def test_formulas_after_a_change_of_components(engine_lib):
    TS.load(TEST_DATA / "component_change_feo.dat")
    assert change_components(engine_lib, "FeO", "O") == 0
    TS._build_cache()
    assert TS.get_name_scs() == ["FeO", "O"]
    EC.set_eq_T(1000.0)
    # Fe2O3 is 2 FeO + O; Fe is FeO - O.
    EC.set_IA_cfs(["Fe2O3", "Fe"], [1.0, 0.5])
    EC.calculate_eq()
    assert EC.get_eq_A_sc("FeO") == pytest.approx(2.5)
    assert EC.get_eq_A_sc("O") == pytest.approx(0.5)
    # In a mass unit the masses of the components add up to the formula's.
    eqxf.Units.set_A_unit(AmountUnit.gram)
    EC.set_IA_cfs(["Fe2O3"], [100.0])
    EC.calculate_eq()
    fe2o3 = 2 * 55.845 + 3 * 15.999
    assert EC.get_eq_A_sc("FeO") == pytest.approx(100.0 * 2 * (55.845 + 15.999) / fe2o3)
    assert EC.get_eq_A_sc("FeO") + EC.get_eq_A_sc("O") == pytest.approx(100.0)
    # A formula with an element the components cannot make is refused.
    with pytest.raises(ValueError, match="cannot be expressed in the system components FeO, O"):
        EC.set_IA_cfs(["FeC"], [1.0])
