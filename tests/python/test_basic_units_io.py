"""System units, I/O units and files through equilix.basic."""
from pathlib import Path

import pytest

import equilix.basic as eqxb
from equilix.core import (AmountUnit, EnergyUnit, EquilixError, IoOption, PressureUnit, Quantity,
                          TemperatureUnit, VolumeUnit)

from conftest import shared_data_file

UNIT_ENUMS = [(Quantity.Pressure, PressureUnit), (Quantity.Volume, VolumeUnit),
              (Quantity.Temperature, TemperatureUnit), (Quantity.Energy, EnergyUnit),
              (Quantity.Amount, AmountUnit)]


def test_units_after_initialisation():
    assert [eqxb.tqgsu(q) for q, _ in UNIT_ENUMS] == [
        PressureUnit.bar, VolumeUnit.dm3, TemperatureUnit.K, EnergyUnit.J, AmountUnit.mol]


@pytest.mark.parametrize("quantity, units", UNIT_ENUMS, ids=[q.name for q, _ in UNIT_ENUMS])
def test_every_unit_member_is_an_engine_unit_word(quantity, units):
    for unit in units:
        eqxb.tqcsu(quantity, unit)
        assert eqxb.tqgsu(quantity) is unit
    eqxb.tqini()
    assert eqxb.tqgsu(quantity) is list(units)[0]


def test_wrong_unit_type_leaves_the_unit_unchanged():
    eqxb.tqcsu(Quantity.Pressure, PressureUnit.atm)
    with pytest.raises(TypeError):
        eqxb.tqcsu(Quantity.Pressure, VolumeUnit.m3)
    assert eqxb.tqgsu(Quantity.Pressure) is PressureUnit.atm


@pytest.mark.parametrize("option, value, code", [
    (IoOption.LIST, 15, 105), (IoOption.FILE, 11, 105), (IoOption.ERROR, 19, 105),
    (IoOption.LANGUAGE, 6, 106), (IoOption.LANGUAGE, 0, 106),
])
def test_tqcio_refusals_keep_the_setting(option, value, code):
    before = eqxb.tqgio(option)
    with pytest.raises(EquilixError) as info:
        eqxb.tqcio(option, value)
    assert info.value.args[0] == code
    assert eqxb.tqgio(option) == before


@pytest.mark.parametrize("option, value", [
    (IoOption.LIST, 10), (IoOption.LIST, 20), (IoOption.ERROR, 0), (IoOption.PLOT, 7),
    (IoOption.LANGUAGE, 2), (IoOption.LANGUAGE, 5),
])
def test_tqcio_accepted_values_are_reported_by_tqgio(option, value):
    eqxb.tqcio(option, value)
    assert eqxb.tqgio(option) == value


def test_tqwstr_writes_one_line_to_the_list_unit(tmp_path):
    target = tmp_path / "listing.txt"
    eqxb.tqopen(target, 30)
    eqxb.tqcio(IoOption.LIST, 30)
    eqxb.tqwstr(IoOption.LIST, "  first line   ")
    eqxb.tqwstr(IoOption.ERROR, "dropped: the ERROR unit is 0 after tqini")
    eqxb.tqwstr(IoOption.LIST, "second")
    eqxb.tqclos(30)
    # The engine writes each record with one leading blank.
    assert target.read_bytes() == b"   first line\r\n second\r\n"


def test_tqwstr_refuses_file_and_language():
    for option in (IoOption.FILE, IoOption.LANGUAGE):
        with pytest.raises(EquilixError) as info:
            eqxb.tqwstr(option, "x")
        assert info.value.args[0] == 201


def test_tqopen_creates_a_missing_file_and_takes_str_or_path(tmp_path, transcript, monkeypatch):
    monkeypatch.chdir(tmp_path)
    eqxb.tqopen("made.txt", 31)
    eqxb.tqclos(31)
    eqxb.tqopen(Path("made.txt"), 31)
    eqxb.tqclos(31)
    assert (tmp_path / "made.txt").exists()
    lines = [line for line in transcript() if line.startswith("tqopen(")]
    assert lines == ["tqopen(made.txt, 31, &error)"] * 2


def test_tqopen_failure_names_the_file(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    missing = Path("no_such_folder") / "x.txt"
    with pytest.raises(EquilixError) as info:
        eqxb.tqopen(missing, 30)
    assert info.value.args[0] == 107
    assert str(missing) in info.value.args[1]


# ---------------------------------------------------------------------------
# Data-files

def test_tqopna_of_a_missing_file_names_it(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    missing = Path("missing.dat")
    with pytest.raises(EquilixError) as info:
        eqxb.tqopna(missing, 10)
    assert info.value.args[0] == 107
    assert str(missing) in info.value.args[1]


def load_text_data_file(name):
    path = shared_data_file(name)
    eqxb.tqopna(path, 10)
    try:
        eqxb.tqrfil()
    finally:
        eqxb.tqclos(10)


def test_loading_a_text_data_file(transcript):
    load_text_data_file("CO.dat")
    lines = transcript()
    assert lines[-2:] == ["tqrfil(&error)", "tqclos(10, &error)"]
    assert lines[-3].startswith("tqopna(") and lines[-3].endswith("CO.dat, 10, &error)")
    used = eqxb.tqused()
    assert used[1] == 2  # system components C and O
    eqxb.tqini()
    assert eqxb.tqused() == used  # initialisation leaves the used sizes


def test_mass_amount_unit_with_a_loaded_system():
    load_text_data_file("CO.dat")
    eqxb.tqcsu(Quantity.Amount, AmountUnit.gram)
    assert eqxb.tqgsu(Quantity.Amount) is AmountUnit.gram


def test_tqconf_electron_constraint():
    load_text_data_file("CO.dat")
    eqxb.tqconf(eqxb.ConfigurationOption.E)  # no electron component: nothing to do
    with pytest.raises(EquilixError) as info:
        eqxb.tqconf(eqxb.ConfigurationOption.E, 0)  # the first component, O, carries no charge
    assert info.value.args[0] == 312


def test_transparent_data_file_routines(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    missing = Path("missing.cst")
    with pytest.raises(EquilixError) as info:
        eqxb.tqopnt(missing, 10)
    assert info.value.args[0] == 107
    with pytest.raises(EquilixError) as info:
        eqxb.tqgtrh()
    assert info.value.args[0] == 150  # no transparent data-file read in this process
