"""pH and Eh of an aqueous phase, read for the phase by its index, on a small
water system of tests/data (gas H2, O2, H2O; aqueous H2O, H[+], OH[-])."""
import math
from pathlib import Path

import pytest

import equilix.basic as eqxb
import equilix.friendly as eqxf
from equilix.core import EquilixError, ResultVariable

WATER = Path(__file__).parents[1] / "data" / "aqueous_water.dat"
GAS, AQUEOUS = 0, 1
R, F = 8.31451, 96485.3365


def calculate_water(path=WATER, T=298.15):
    eqxf.ThermochemicalSystem.load(path)
    calc = eqxf.EquilibriumCalculation
    calc.set_eq_T(T)
    calc.set_eq_P(1.0)
    calc.set_IA_pc("AQUEOUS", "H2O", 55.508)
    calc.set_IA_pc("GAS", "H2", 1e-3)
    calc.calculate_eq()


@pytest.mark.parametrize("T", [298.15, 350.0])
def test_ph_and_eh_of_the_aqueous_phase(T):
    calculate_water(T=T)
    a_h = eqxb.tqgetr(ResultVariable.AC, AQUEOUS, 1)
    assert eqxb.tqgetr(ResultVariable.pH, AQUEOUS) == pytest.approx(-math.log10(a_h), rel=1e-12)
    # The index within the phase plays no part.
    assert eqxb.tqgetr(ResultVariable.pH, AQUEOUS, 2) == eqxb.tqgetr(ResultVariable.pH, AQUEOUS)
    # Eh from the hydrogen ion and hydrogen in the gas (fugacity at 1 bar).
    f_h2 = eqxb.tqgetr(ResultVariable.AC, GAS, 0)
    eh = R * T / (2 * F) * (2 * math.log(a_h) - math.log(f_h2))
    assert eqxb.tqgetr(ResultVariable.Eh, AQUEOUS) == pytest.approx(eh, rel=1e-4)


@pytest.mark.parametrize("option", [ResultVariable.pH, ResultVariable.Eh])
@pytest.mark.parametrize("indices, code", [
    ((), 402),          # the default indices name no phase
    ((-1, 0), 402),
    ((GAS,), 1007),     # not an aqueous phase
])
def test_ph_and_eh_need_an_aqueous_phase(option, indices, code):
    calculate_water()
    with pytest.raises(EquilixError) as info:
        eqxb.tqgetr(option, *indices)
    assert info.value.args[0] == code


def test_aqueous_phase_without_hydrogen_ion(tmp_path):
    # The cation holds two hydrogen: no hydrogen ion, so neither pH nor Eh.
    text = WATER.read_text().replace(" H[+]\n   1  1   1.0   1.0   0.0  -1.0\n",
                                     " H2[2+]\n   1  1   2.0   2.0   0.0  -2.0\n")
    path = tmp_path / "no_hydrogen_ion.dat"
    path.write_text(text)
    calculate_water(path)
    for option in (ResultVariable.pH, ResultVariable.Eh):
        with pytest.raises(EquilixError) as info:
            eqxb.tqgetr(option, AQUEOUS)
        assert info.value.args[0] == 609
