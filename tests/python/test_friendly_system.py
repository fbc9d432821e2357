"""The system side of equilix.friendly: loading, caches, accessors, Units and Info."""
import subprocess
import sys
from pathlib import Path

import pytest

import equilix.basic as eqxb
import equilix.friendly as eqxf
from equilix.core import (AmountUnit, EnergyUnit, EquilixError, EquilixPyError, IoOption,
                          PressureUnit, SolutionModel, Status, SystemComponentConfig,
                          TemperatureUnit, ThermochemicalSystemConfig, VolumeUnit)

from conftest import shared_data_file

TS = eqxf.ThermochemicalSystem

# Components A, B and e(GAS); the gas holds constituents named A, A and A#2,
# which the caches hold as A, A#2 and A#2.
REPEATED_FILE = """\
 Repeated constituents
   3   1   3   1
 A                        B                        e(GAS)
   10.0000   20.0000   0.000548579909
   6   1   2   3   4   5   6
   6   1   2   3   4   5   6
 GAS
 IDMX
 A
   1  1   1.0   0.0   0.0
  6000.0   -1000.0   10.0   -5.0   0.0   0.0   0.0
 A
   1  1   2.0   0.0   0.0
  6000.0   -1000.0   10.0   -5.0   0.0   0.0   0.0
 A#2
   1  1   0.0   1.0   0.0
  6000.0   -1000.0   10.0   -5.0   0.0   0.0   0.0
 AB(s)
   1  1   1.0   1.0   0.0
  6000.0   -5000.0   50.0   -25.0   0.0   0.0   0.0
"""

DEFAULT_UNITS = {"P": PressureUnit.bar, "V": VolumeUnit.dm3, "T": TemperatureUnit.K,
                 "E": EnergyUnit.J, "A": AmountUnit.mol}


@pytest.fixture
def co():
    TS.load(shared_data_file("CO.dat"))


def test_module_setup():
    assert (eqxf.LIST_STDOUT_NUMBER, eqxf.LIST_FILE_NUMBER, eqxf.ERROR_FILE_NUMBER) == (6, 21, 22)
    assert eqxb.tqgio(IoOption.ERROR) == 0
    for name in ("scs_cache", "phs_cache"):
        assert not hasattr(eqxf, name)
    assert eqxf._query_stoich_list.__doc__.splitlines()[0] == "_query_stoich_list(stoich, scs=None)"
    assert eqxf._build_stoich_dict.__doc__.splitlines()[0] == "_build_stoich_dict(stoich, scs=None)"


# -- loading -----------------------------------------------------------------------

def test_load_refusals(tmp_path, co):
    missing = tmp_path / "missing.dat"
    with pytest.raises(FileExistsError) as e:
        TS.load(missing)
    assert str(e.value) == str(missing) + " does not exist"
    assert TS.get_name_scs() == ["O", "C"]          # previous system still usable
    assert eqxb.tqnosc() == 2

    wrong = tmp_path / "co.CST"
    wrong.write_text("x")
    with pytest.raises(ValueError) as e:
        TS.load(str(wrong))
    assert str(e.value) == 'Invalid path. The file extension must be either ".cst" or ".dat".'
    with pytest.raises(EquilixError):               # the engine was initialised afresh
        eqxb.tqnosc()
    assert TS.get_name_scs() == ["O", "C"]          # the caches still show the old file


def test_reader_failure_wraps_message_and_path(tmp_path):
    bad = tmp_path / "bad.dat"
    bad.write_text("not a data-file\n")
    with pytest.raises(EquilixError) as e:
        TS.load(bad)
    assert len(e.value.args) == 1
    first, second = e.value.args[0].split("\n")
    assert second == str(bad)
    assert isinstance(e.value.__context__, EquilixError)
    assert first == str(e.value.__context__)


def test_load_resets_units_and_rebuilds(co):
    path = shared_data_file("CO.dat")
    assert TS.current_file_path == Path(path)
    first = TS.get_object()
    assert TS.get_object() is first
    assert isinstance(first, ThermochemicalSystemConfig)
    assert first.units == DEFAULT_UNITS
    assert list(first.scs) == ["O", "C"]
    assert first.phs["C_Graphite(s)"].model is SolutionModel.PURE
    assert len(first.phs["C_Graphite(s)"].pcs) == 1
    Units = eqxf.Units
    Units.use_equilix_defaults()
    names = TS.get_name_pcs()
    TS.load(str(path))
    assert Units.get() == DEFAULT_UNITS
    assert TS.get_name_pcs() == names
    assert TS.get_object() is not first


def test_cufec_repeated_phases_load():
    TS.load(shared_data_file("CuFeC-Kang.dat"))
    names = TS.get_name_phs()
    assert len(set(names)) == len(names) == TS.get_count_phs()
    for i, name in enumerate(names):
        assert TS.get_index_ph(name) == i


def test_repeated_constituent_names(tmp_path):
    path = tmp_path / "repeated.dat"
    path.write_text(REPEATED_FILE)
    with pytest.raises(EquilixPyError) as e:
        TS.load(path)
    assert str(e.value) == (
        "A duplicate constituent 'A#2' was found in phase 'GAS' in the thermochemical data file. "
        "It occurs at index 1 and 2. This data file cannot be used with Equilix for Python.")
    # The caches were built before the configuration object refused them.
    assert TS.get_name_pcs_in_ph("GAS") == ["A", "A#2", "A#2"]
    assert TS.get_index_pc("GAS", "A") == 0
    assert TS.get_index_pc("GAS", "A#2") == 2


def test_electron_component_sets_constraint(tmp_path, monkeypatch):
    calls = []
    monkeypatch.setattr(eqxb, "tqconf", lambda *a: calls.append(a))
    path = tmp_path / "repeated.dat"
    path.write_text(REPEATED_FILE.replace(" A#2\n", " C\n"))
    TS.load(path)
    assert TS.get_name_scs() == ["A", "B", "e(GAS)"]
    assert len(calls) == 1
    TS.load(shared_data_file("CO.dat"))
    assert len(calls) == 1


# -- system components and stoichiometry vectors ---------------------------------------

def test_system_components(co):
    assert TS.get_count_scs() == 2
    for i, name in enumerate(TS.get_name_scs()):
        assert TS.get_name_sc(i) == name and TS.get_index_sc(name) == i
    assert TS.get_mm_scs() == [1.0, 1.0]
    assert TS.get_stoich_sc("C") == [0.0, 1.0]
    assert TS.get_stoich_sc(0, scs=[1, "O", 1]) == [0.0, 1.0, 0.0]
    assert TS.get_stoich_sc(0, []) == []
    assert TS.get_stoich_scs() == [[1.0, 0.0], [0.0, 1.0]]
    assert TS.get_config_sc("C") == SystemComponentConfig(1, "C", 1.0)
    assert TS.get_str_scs() == "SYSTEM COMPONENTS\nINDEX NAME\n    0 O\n    1 C\n"


@pytest.mark.parametrize("call, exc", [
    (lambda: TS.get_name_sc("c"), KeyError),
    (lambda: TS.get_name_sc(-1), KeyError),
    (lambda: TS.get_index_sc("count"), TypeError),
    (lambda: TS.get_stoich_sc(0, "Cx"), KeyError),
    (lambda: TS.get_name_ph("GAS"), KeyError),
    (lambda: TS.get_index_ph("count"), TypeError),
    (lambda: TS.get_mm_pc(0, -1), KeyError),
    (lambda: TS.get_name_pc("gas_ideal", "count"), TypeError),
    (lambda: TS.set_status_ph("nope", "DORMANT"), KeyError),
])
def test_bad_keys(co, call, exc):
    with pytest.raises(exc):
        call()


def test_stoich_helpers(co):
    v = [10.0, 20.0]
    assert eqxf._query_stoich_list(v) is v
    assert eqxf._query_stoich_list(v, ["C", 0, "C"]) == [20.0, 10.0, 20.0]
    assert eqxf._query_stoich_list(v, "CO") == [20.0, 10.0]
    assert list(eqxf._build_stoich_dict(v, ["C", "O"]).items()) == [("O", 10.0), ("C", 20.0)]
    assert eqxf._build_stoich_dict(v, [5]) == {}
    assert eqxf._build_stoich_dict(v, scs=None) == {"O": 10.0, "C": 20.0}


# -- phases and constituents -----------------------------------------------------------

def test_phases_and_statuses(co):
    names = TS.get_name_phs()
    assert names[0] == "gas_ideal" and TS.get_count_phs() == len(names)
    assert TS.get_model_ph("C") is SolutionModel.PURE
    assert TS.get_model_phs()[0] is SolutionModel.IDMX
    TS.set_status_ph("C", Status.DORMANT)
    assert TS.get_status_ph(3) is Status.DORMANT
    with pytest.raises(TypeError, match=r"^Invalid status type\. Status expected\.$"):
        TS.set_status_ph("C", "ENTERED")
    assert TS.get_status_ph("C") is Status.DORMANT
    TS.set_status_phs(Status.ENTERED)
    assert TS.get_status_phs() == [Status.ENTERED] * len(names)
    config = TS.get_config_ph(0)
    assert (config.index, config.name, config.model) == (0, "gas_ideal", SolutionModel.IDMX)
    assert list(config.pcs) == TS.get_name_pcs_in_ph(0)
    assert len(TS.get_config_phs()) == len(names)
    assert TS.get_str_phs().splitlines()[:3] == ["PHASES", "INDEX NAME", "    0 gas_ideal"]
    assert len(TS.get_str_phs().splitlines()) == len(names) + 2


def test_constituent_names_and_table(co):
    total = TS.get_count_pcs()
    assert total == sum(TS.get_count_pcs_in_ph(i) for i in range(TS.get_count_phs()))
    assert [pc for _, pc in TS.get_name_ph_pcs()] == TS.get_name_pcs()
    assert len(TS.get_name_pcs()) == total
    for ph in range(TS.get_count_phs()):
        for j, name in enumerate(TS.get_name_pcs_in_ph(ph)):
            assert TS.get_name_pc(ph, j) == name and TS.get_index_pc(ph, name) == j
    TS.set_status_pc(0, "C2", Status.DORMANT)
    lines = TS.get_str_phs_pcs().split("\n")
    assert lines[0] == "PHASES AND CONSTITUENTS"
    assert lines[1] == "INDEX PHASE NAME                STATUS     INDEX CONSTITUENT NAME          STATUS"
    assert lines[2] == "%5i %-25s %-10s%s %5i %-25s %s" % (0, "gas_ideal", "ENTERED", " " * 6, 0, "C",
                                                            "ENTERED")
    assert lines[3] == " " * 48 + " %5i %-25s %s" % (1, "C2", "DORMANT")
    pure_rows = [line for line in lines if line.startswith("    1 ")]
    assert pure_rows == ["    1 C_Graphite(s)             ENTERED   "]
    assert lines[-1] == ""
    gas = TS.get_count_pcs_in_ph(0)
    assert len(lines) - 1 == 2 + gas + (TS.get_count_phs() - 1)


def test_constituent_statuses(co):
    TS.set_status_pcs_in_ph("gas_ideal", Status.ELIMINATED)
    assert set(TS.get_status_pcs_in_ph(0)) == {Status.ELIMINATED}
    TS.set_status_pcs(Status.ENTERED)
    assert TS.get_status_pcs() == [Status.ENTERED] * TS.get_count_pcs()
    TS.set_status_pc("gas_ideal", 1, Status.DORMANT)
    assert TS.get_status_pc(0, "C2") is Status.DORMANT
    with pytest.raises(TypeError, match=r"^Invalid status type\. Status expected\.$"):
        TS.set_status_pc(0, 1, "ENTERED")
    assert TS.get_status_pc(0, 1) is Status.DORMANT


def test_masses_stoichiometry_and_fractions(co):
    n = TS.get_count_pcs()
    assert TS.get_mm_pcs() == [1.0] * n
    assert TS.get_y_scs_pc(0, "C2") == TS.get_stoich_pc(0, "C2") == [0.0, 2.0]
    eqxf.Units.set_A_unit(AmountUnit.gram)
    assert TS.get_mm_sc("C") == pytest.approx(12.0107)
    assert TS.get_mm_pc(0, "C2") == pytest.approx(24.0214)
    assert TS.get_stoich_pc(0, "C2") == [0.0, 2.0]
    assert TS.get_y_scs_pc(0, "C2") == pytest.approx([0.0, 1.0])
    assert TS.get_y_scs_pc(0, "C2", ["C"]) == [TS.get_y_sc_pc(0, "C2", "C")]
    assert TS.get_stoich_pc(0, "C2", [1, 1]) == [2.0, 2.0]
    for result in (TS.get_mm_pcs(), TS.get_stoich_pcs(), TS.get_y_sc_pcs("O"), TS.get_y_scs_pcs()):
        assert len(result) == n
    assert TS.get_stoich_pcs_in_ph(0) == TS.get_stoich_pcs()[:TS.get_count_pcs_in_ph(0)]
    assert TS.get_y_sc_pcs_in_ph(0, 1) == [row[1] for row in TS.get_y_scs_pcs_in_ph(0)]
    record = TS.get_config_pc(0, "C2")
    assert (record.index, record.name, record.mm) == (1, "C2", TS.get_mm_pc(0, 1))
    assert list(record.stoich.items()) == [("O", 0.0), ("C", 2.0)]
    assert list(record.y_scs.values()) == TS.get_y_scs_pc(0, 1)
    assert TS.get_config_pc(0, 1) == record
    assert [r.index for r in TS.get_config_pcs_in_ph(0)] == list(range(TS.get_count_pcs_in_ph(0)))


# -- units and information ---------------------------------------------------------------

def test_units(co):
    Units = eqxf.Units
    assert Units.get() == DEFAULT_UNITS
    before = TS.get_object()
    Units.set(T=TemperatureUnit.K)
    assert Units.get() == {"P": PressureUnit.atm, "V": VolumeUnit.m3, "T": TemperatureUnit.K,
                           "E": EnergyUnit.kWh, "A": AmountUnit.kg}
    assert TS.get_object() is not before and TS.get_object().units["A"] is AmountUnit.kg
    assert before.units == DEFAULT_UNITS
    assert TS.get_mm_sc("C") == pytest.approx(0.0120107)
    Units.use_equilix_defaults()
    assert Units.get_str() == ("Units Currently Used by Equilix\n===============================\n"
                               "Pressure:    atm\nVolume:      m3\nTemperature: C\n"
                               "Energy:      kWh\nAmount:      kg\n")
    Units.set_A_unit(AmountUnit.mol)
    Units.set_P_unit(PressureUnit.bar)
    assert Units.get()["A"] is Units.get_A_unit() is AmountUnit.mol
    obj = TS.get_object()
    with pytest.raises(TypeError) as e:
        Units.set(E=AmountUnit.kg)
    assert str(e.value) == "Invalid unit type. EnergyUnit expected"
    assert (Units.get_P_unit(), Units.get_T_unit(), Units.get_E_unit(), Units.get_A_unit()) == (
        PressureUnit.atm, TemperatureUnit.C, EnergyUnit.kWh, AmountUnit.mol)
    assert TS.get_object() is obj                  # not rebuilt after the failure
    with pytest.raises(TypeError, match=r"^Invalid unit type\. TemperatureUnit expected$"):
        Units.set_T_unit("C")


def test_info():
    Info = eqxf.Info
    assert Info.get_array_size_max_list() == [7000, 70, 200, 20000, 1500, 5, 7000, 70, 20, 20000,
                                              7000]
    assert Info.get_array_size_max_list() is not Info.get_array_size_max_list()
    d = Info.get_array_size_max_dict()
    assert list(d) == ["na", "nb", "nc", "nd", "ne", "nf", "ng", "nh", "ni", "nj", "nk"]
    text = Info.get_array_size_max_str()
    lines = text.split("\n")
    assert lines[0] == "Equilix Maximum Internal Array Dimensions" and lines[1] == "=" * 41
    assert lines[3] == "b    70 System components." and lines[5].startswith("d 20000 ")
    assert lines[7] == "f     5 Sublattices for a mixture phase."
    assert len(lines) == 14 and lines[-1] == ""
    used = Info.get_array_size_used_str().split("\n")
    assert used[1] == "=" * len("Equilix Currently Used Internal Array Dimensions") and len(used) == 14
    assert Info.get_version_number() == "826.2.0"
    assert Info.get_copyright_message().startswith(eqxb.tqcprt())
    record = Info.get_object()
    assert record.array_size_used == Info.get_array_size_used_dict()
    assert record.array_size_max == d and record.version_number == "826.2.0"


def test_cst_info_needs_transparent_file(co, monkeypatch):
    with pytest.raises(EquilixError):
        TS.get_cst_info_dict()
    monkeypatch.setattr(eqxb, "tqgtrh", lambda: (3, "", [1, 2, 3], [2023, 5, 7, 9, 3, 0], ""))
    info = TS.get_cst_info_dict()
    assert list(info) == ["ver", "nwp", "vnw", "dtc", "rem"]
    assert TS.get_cst_info_str() == (
        "Transparent Data File Header Information\n" + "=" * 40 + "\n"
        "dtc  File Creation Timestamp          2023-05-07 09:03:00\n"
        "rem  Remarks                          \n"
        "ver  Header Format Version            3\n"
        "nwp  Source Program Name              \n"
        "vnw  Source Program Version           1.2.3\n")


def test_getters_before_any_load_raise_a_clear_error():
    # A fresh interpreter: no data-file has been loaded in it.
    code = (
        "import equilix.friendly as f\n"
        "from equilix.core import EquilixPyError\n"
        "for getter in (lambda: f.ThermochemicalSystem.get_count_scs(),\n"
        "               lambda: f.ThermochemicalSystem.get_name_phs(),\n"
        "               lambda: f.ThermochemicalSystem.get_index_ph('gas')):\n"
        "    try:\n"
        "        getter()\n"
        "    except EquilixPyError as e:\n"
        "        assert 'ThermochemicalSystem.load' in str(e), e\n"
        "    else:\n"
        "        raise SystemExit('no error')\n"
    )
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr + run.stdout
