"""Statuses of phases and phase constituents through equilix.basic."""
import enum

import pytest

import equilix.basic as eqxb
from equilix.core import EquilixError, Status

from conftest import shared_data_file

GAS, GRAPHITE = 0, 1  # CO.dat: gas_ideal (12 constituents), C_Graphite(s) (stoichiometric)
# The phases C and O of CO.dat are dummies ("#"), which a load eliminates.
LOADED = [Status.ENTERED] * 3 + [Status.ELIMINATED] * 2


@pytest.fixture(autouse=True)
def co():
    path = shared_data_file("CO.dat")
    eqxb.tqopna(path, 10)
    try:
        eqxb.tqrfil()
    finally:
        eqxb.tqclos(10)


def gas_statuses():
    return [eqxb.tqgspc(GAS, c) for c in range(eqxb.tqnopc(GAS))]


def test_statuses_after_loading():
    assert [eqxb.tqgsp(p) for p in range(eqxb.tqnop())] == LOADED
    assert gas_statuses() == [Status.ENTERED] * 12


@pytest.mark.parametrize("status", list(Status), ids=[s.name for s in Status])
def test_phase_status_reaches_every_constituent(status):
    eqxb.tqcsp(GAS, status)
    eqxb.tqcsp(GRAPHITE, status)
    assert eqxb.tqgsp(GAS) is status and eqxb.tqgsp(GRAPHITE) is status
    assert gas_statuses() == [status] * 12
    # The constituent index of a stoichiometric phase is not examined.
    assert eqxb.tqgspc(GRAPHITE, 0) is eqxb.tqgspc(GRAPHITE, 7) is status
    assert eqxb.tqgsp(2) is Status.ENTERED


@pytest.mark.parametrize("rest, one, phase", [
    (Status.ELIMINATED, Status.ENTERED, Status.ENTERED),
    (Status.ELIMINATED, Status.DORMANT, Status.DORMANT),
    (Status.DORMANT, Status.ENTERED, Status.ENTERED),
    (Status.ELIMINATED, Status.ELIMINATED, Status.ELIMINATED),
])
def test_phase_status_is_derived_from_its_constituents(rest, one, phase):
    eqxb.tqcsp(GAS, rest)
    eqxb.tqcspc(GAS, 4, one)
    assert eqxb.tqgspc(GAS, 4) is one
    assert eqxb.tqgspc(GAS, 3) is rest
    assert eqxb.tqgsp(GAS) is phase


def test_a_new_load_restores_the_statuses():
    eqxb.tqcsp(GAS, Status.ELIMINATED)
    eqxb.tqcsp(3, Status.ENTERED)
    eqxb.tqopna(shared_data_file("CO.dat"), 10)
    eqxb.tqrfil()
    eqxb.tqclos(10)
    assert [eqxb.tqgsp(p) for p in range(5)] == LOADED


@pytest.mark.parametrize("call", [
    lambda: eqxb.tqcsp(GAS, "DORMANT"),
    lambda: eqxb.tqcsp(GAS, status=None),
    lambda: eqxb.tqcspc(GAS, 0, "DORMANT"),
    lambda: eqxb.tqcspc(GAS, 0, 2),
])
def test_a_status_that_is_no_status_member_is_refused(transcript, call):
    transcript()
    with pytest.raises(TypeError) as info:
        call()
    assert info.value.args == ("Invalid status type. Status expected.",)
    assert transcript() == []
    assert eqxb.tqgsp(GAS) is Status.ENTERED and gas_statuses() == [Status.ENTERED] * 12


@pytest.mark.parametrize("call, code, shown", [
    (lambda: eqxb.tqgsp(-1), 402, "(= 0)"),
    (lambda: eqxb.tqcsp(5, Status.DORMANT), 402, "(= 6)"),
    (lambda: eqxb.tqgspc(5, 0), 402, "(= 6)"),
    (lambda: eqxb.tqcspc(-1, 0, Status.DORMANT), 402, "(= 0)"),
    (lambda: eqxb.tqgspc(GAS, 12), 403, "(= 13)"),
    (lambda: eqxb.tqcspc(GAS, -1, Status.DORMANT), 403, "(= 0)"),
])
def test_engine_refusals_change_nothing(call, code, shown):
    with pytest.raises(EquilixError) as info:
        call()
    assert info.value.args[0] == code and shown in info.value.args[1]
    assert [eqxb.tqgsp(p) for p in range(5)] == LOADED
    assert gas_statuses() == [Status.ENTERED] * 12


def test_without_a_data_file():
    eqxb.tqini()
    for call in (lambda: eqxb.tqgsp(0), lambda: eqxb.tqcsp(0, Status.DORMANT),
                 lambda: eqxb.tqgspc(0, 0), lambda: eqxb.tqcspc(0, 0, Status.DORMANT)):
        with pytest.raises(EquilixError) as info:
            call()
        assert info.value.args[0] == 104


def test_status_enumeration_is_looked_up_at_each_call(monkeypatch, transcript):
    # A member whose name is no status keyword reaches the engine, which refuses it.
    Other = enum.Enum("Status", ["FROZEN", "ENTERED_"])
    monkeypatch.setattr(eqxb, "Status", Other)
    with pytest.raises(EquilixError) as info:
        eqxb.tqcsp(GAS, Other.FROZEN)
    assert info.value.args[0] == 201
    with pytest.raises(EquilixError) as info:
        eqxb.tqcspc(GAS, 0, Other.FROZEN)
    assert info.value.args[0] == 201
    # A status word that names no member: KeyError after the result line.
    transcript()
    with pytest.raises(KeyError):
        eqxb.tqgsp(GAS)
    assert transcript()[-1] == "// (tqgsp) result = ENTERED"
    with pytest.raises(TypeError):
        eqxb.tqcsp(GAS, Status.DORMANT)


@pytest.mark.parametrize("name, first_line, summary", [
    ("tqgsp", "tqgsp(int indexp)", "Get the status of a specified phase."),
    ("tqcsp", "tqcsp(int indexp, status)", "Change the status of the specified phase."),
    ("tqgspc", "tqgspc(int indexp, int indexc)", "Get the status of the specified phase constituent."),
    ("tqcspc", "tqcspc(int indexp, int indexc, status)",
     "Change the status of a specified phase constituent."),
])
def test_docstrings_start_with_signature_and_summary(name, first_line, summary):
    lines = getattr(eqxb, name).__doc__.splitlines()
    assert lines[0] == first_line
    assert lines[1].strip() == "" and lines[2].strip() == summary

