"""System components, phases, phase constituents and sublattices through equilix.basic;
the call transcript of these functions and of the status functions."""
from pathlib import Path

import pytest

import equilix.basic as eqxb
from equilix.core import AmountUnit, EquilixError, Quantity, SolutionModel, Status

from conftest import shared_data_file

TEST_DATA = Path(__file__).parents[1] / "data"

# Shared data-files for the name/index walks; a file the reader cannot load
# yet is skipped with the reader's message.
SHARED_FILES = ["AlMg-Liang.dat", "CO.dat", "ClAlNa.dat", "CsI-Pham.dat", "CsTe-1.dat", "CsTe-2.dat",
                "CuFeC-Kang.dat", "FeMnCaS-1.dat", "FeMnCaS-2.dat", "HO.dat", "NobleMetals-Kaye.dat",
                "PdRuTcMo.dat", "WAuArNeO-1.dat", "WAuArNeO-2.dat", "WAuArO-1.dat", "WAuArO-2.dat",
                "ZIRC-noSUBI.dat", "ZIRC-test64.dat", "ZIRC_no_liq.dat", "ZIRC_no_liq_mod1.dat",
                "ZIRC_no_liq_mod2.dat", "ZrFeKClNaFOLi.dat", "ZrH-Dupin.dat",
                "ternaryMiscibility-Kaye.dat"]

# Components A, B and e(GAS): the gas holds a neutral, a cation and an anion,
# whose charges come from the e(GAS) column.
CHARGED_FILE = """\
 Charged test system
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
 A+
   1  1   1.0   0.0  -1.0
  6000.0   -1000.0   10.0   -5.0   0.0   0.0   0.0
 B-2
   1  1   0.0   1.0   2.0
  6000.0   -1000.0   10.0   -5.0   0.0   0.0   0.0
 AB(s)
   1  1   1.0   1.0   0.0
  6000.0   -5000.0   50.0   -25.0   0.0   0.0   0.0
"""


def load(path):
    eqxb.tqopna(path, 10)
    try:
        eqxb.tqrfil()
    finally:
        eqxb.tqclos(10)


def load_shared(name):
    path = shared_data_file(name)
    try:
        load(path)
    except EquilixError as e:
        pytest.skip("%s does not load yet: %s" % (name, e.args[1]))


@pytest.fixture
def co():
    """CO.dat: components O, C; gas_ideal (12 constituents), then the
    stoichiometric phases C_Graphite(s), C_diamond(s2), C and O."""
    load_shared("CO.dat")


@pytest.fixture
def charged(tmp_path):
    path = tmp_path / "charged.dat"
    path.write_text(CHARGED_FILE)
    load(path)


def distinct(names):
    return len(set(names)) == len(names)


@pytest.mark.parametrize("name", SHARED_FILES + ["reader_mini.dat"])
def test_names_and_indices_round_trip(name):
    if name == "reader_mini.dat":
        load(TEST_DATA / name)
    else:
        load_shared(name)
    phases = [eqxb.tqgnp(p) for p in range(eqxb.tqnop())]
    assert phases and all(phases)
    if distinct(phases):
        assert [eqxb.tqinp(n) for n in phases] == list(range(len(phases)))
    for p, phase in enumerate(phases):
        model = eqxb.tqmodl(p)
        assert isinstance(model, SolutionModel)
        count = eqxb.tqnopc(p)
        constituents = [eqxb.tqgnpc(p, c) for c in range(count)]
        if model is SolutionModel.PURE:
            assert count == 1
            # The constituent index of a stoichiometric phase is not examined.
            assert eqxb.tqgnpc(p, -1) == eqxb.tqgnpc(p, 5) == constituents[0]
            assert eqxb.tqchar(p, 3) == 0.0
        else:
            assert count >= 1
        if distinct(constituents):
            assert [eqxb.tqinpc(n, p) for n in constituents] == list(range(count)), phase
        for l in range(eqxb.tqnosl(p)):
            members = [eqxb.tqgnlc(p, l, c) for c in range(eqxb.tqnolc(p, l))]
            assert members and all(members)
            if distinct(members):
                assert [eqxb.tqinlc(n, p, l) for n in members] == list(range(len(members)))
    components = [eqxb.tqgnsc(i) for i in range(eqxb.tqnosc())]
    if distinct(components):
        assert [eqxb.tqinsc(n) for n in components] == list(range(len(components)))
    for i in range(len(components)):
        assert eqxb.tqstsc(i)[0] == [1.0 if j == i else 0.0 for j in range(len(components))]
    for p in range(len(phases)):
        assert len(eqxb.tqstpc(p, 0)[0]) == len(components)


def test_phases_and_constituents_of_co(co):
    assert eqxb.tqnop() == 5
    assert [eqxb.tqgnp(p) for p in range(5)] == [
        "gas_ideal", "C_Graphite(s)", "C_diamond(s2)", "C", "O"]
    assert [eqxb.tqmodl(p) for p in range(5)] == [SolutionModel.IDMX] + [SolutionModel.PURE] * 4
    assert [eqxb.tqnopc(p) for p in range(5)] == [12, 1, 1, 1, 1]
    assert eqxb.tqgnpc(0, 10) == "CO2"
    # An exact name wins over the longer names it abbreviates; an unambiguous
    # leading part designates its one name.
    assert eqxb.tqinp("C") == 3
    assert eqxb.tqinp("gas") == 0
    assert eqxb.tqinpc("CO", 0) == 8
    assert eqxb.tqinpc("C3O", 0) == 11
    # The constituent of a stoichiometric phase is found through its own name.
    assert eqxb.tqinpc("C_Gr", 1) == 0
    # A name is sent up to its first NUL character.
    assert eqxb.tqinp("gas_ideal\0ignored") == 0
    assert eqxb.tqpcis(0, 11) is True
    assert eqxb.tqpcis(1, 7) is True
    assert [eqxb.tqchar(0, c) for c in range(12)] == [0.0] * 12


def test_system_components_of_co(co):
    assert eqxb.tqnosc() == 2
    assert [eqxb.tqgnsc(i) for i in range(2)] == ["O", "C"]
    assert eqxb.tqinsc("C") == 1


def test_renamed_system_component(co):
    eqxb.tqcnsc(0, "Oxygen")
    assert eqxb.tqgnsc(0) == "Oxygen"
    assert eqxb.tqinsc("Oxy") == 0
    with pytest.raises(EquilixError) as info:
        eqxb.tqinsc("O2")
    assert info.value.args[0] == 305
    # The engine keeps 25 characters of a new name and hands out 24.
    eqxb.tqcnsc(1, "Carbon_component_with_a_long_name")
    assert eqxb.tqgnsc(1) == "Carbon_component_with_a_l"[:24]
    assert eqxb.tqinsc("Carbon_component_with_a_") == 1
    eqxb.tqcnsc(1, "Oxide")
    with pytest.raises(EquilixError) as info:
        eqxb.tqinsc("Ox")
    assert info.value.args[0] == 302 and "<Ox>" in info.value.args[1]
    load_shared("CO.dat")
    assert [eqxb.tqgnsc(i) for i in range(2)] == ["O", "C"]


def test_sublattices_of_a_stoichiometric_phase(co):
    graphite = 1
    assert eqxb.tqnosl(graphite) == 1 and eqxb.tqnolc(graphite, 0) == 1
    assert eqxb.tqgnlc(graphite, 0, 0) == "C_Graphite(s)"
    # The text names a phase, any phase, and designates the one constituent.
    assert eqxb.tqinlc("C_Graphite(s)", graphite, 0) == 0
    assert eqxb.tqinlc("gas", graphite, 0) == 0


def test_a_solution_phase_without_sublattices_has_one(co):
    assert eqxb.tqnosl(0) == 1
    assert eqxb.tqnolc(0, 0) == eqxb.tqnopc(0) == 12
    assert [eqxb.tqgnlc(0, 0, c) for c in range(12)] == [eqxb.tqgnpc(0, c) for c in range(12)]
    assert eqxb.tqinlc("CO2", 0, 0) == 10


def test_sublattices_of_a_sublattice_phase():
    load_shared("ZrH-Dupin.dat")
    bcc = eqxb.tqinp("BCC_A2")
    assert eqxb.tqmodl(bcc) is SolutionModel.SUBLM
    assert eqxb.tqnosl(bcc) == 2
    assert [eqxb.tqnolc(bcc, l) for l in range(2)] == [1, 2]
    assert [eqxb.tqgnlc(bcc, 1, c) for c in range(2)] == ["H", "VA"]
    assert eqxb.tqinlc("VA", bcc, 1) == 1
    with pytest.raises(EquilixError) as info:
        eqxb.tqinlc("VA", bcc, 0)
    assert info.value.args[0] == 311
    with pytest.raises(EquilixError) as info:
        eqxb.tqnolc(bcc, 2)
    assert info.value.args[0] == 406 and "(= 3)" in info.value.args[1]


@pytest.mark.parametrize("call, code, shown", [
    (lambda: eqxb.tqgnsc(-1), 401, "(= 0)"),
    (lambda: eqxb.tqgnsc(2), 401, "(= 3)"),
    (lambda: eqxb.tqstsc(2), 401, "(= 3)"),
    (lambda: eqxb.tqcnsc(-1, "x"), 401, "(= 0)"),
    (lambda: eqxb.tqinsc("gas_ideal"), 305, "<gas_ideal>"),
    (lambda: eqxb.tqinsc("X" * 28), 301, "<" + "X" * 28 + ">"),
    (lambda: eqxb.tqgnp(-1), 402, "(= 0)"),
    (lambda: eqxb.tqgnp(5), 402, "(= 6)"),
    (lambda: eqxb.tqmodl(-2), 402, "(= -1)"),
    (lambda: eqxb.tqnopc(5), 402, "(= 6)"),
    (lambda: eqxb.tqinpc("C", -1), 402, "(= 0)"),
    (lambda: eqxb.tqgnpc(0, -1), 403, "(= 0)"),
    (lambda: eqxb.tqgnpc(0, 12), 403, "(= 13)"),
    (lambda: eqxb.tqpcis(0, 12), 403, "(= 13)"),
    (lambda: eqxb.tqchar(0, -1), 403, "(= 0)"),
    (lambda: eqxb.tqinp("C_"), 302, "<C_>"),
    (lambda: eqxb.tqinp("X" * 28), 301, "<" + "X" * 28 + ">"),
    (lambda: eqxb.tqinp("   " + "X" * 27), 303, "<" + "X" * 27 + ">"),
    (lambda: eqxb.tqinp("nope"), 303, "<nope>"),
    (lambda: eqxb.tqinpc("nope", 0), 304, "<nope>"),
    (lambda: eqxb.tqinpc("C_Gr", 2), 304, "<C_Gr>"),
    (lambda: eqxb.tqnosl(-1), 402, "(= 0)"),
    (lambda: eqxb.tqgnlc(1, 1, 0), 406, "(= 2)"),
    (lambda: eqxb.tqgnlc(1, 0, 1), 407, "(= 2)"),
    (lambda: eqxb.tqgnlc(0, 0, 12), 407, "(= 13)"),
    (lambda: eqxb.tqnolc(1, -1), 406, "(= 0)"),
    (lambda: eqxb.tqnolc(0, 1), 406, "(= 2)"),
    (lambda: eqxb.tqinlc("C_Gr", 1, 1), 406, "(= 2)"),
    (lambda: eqxb.tqinlc("nope", 1, 0), 303, "<nope>"),
    (lambda: eqxb.tqinlc("C_", 1, 0), 302, "<C_>"),
    (lambda: eqxb.tqinlc("nope", 0, 0), 311, "<nope>"),
])
def test_engine_refusals_show_the_index_the_engine_received(co, call, code, shown):
    with pytest.raises(EquilixError) as info:
        call()
    assert info.value.args[0] == code
    assert shown in info.value.args[1]


def test_stoichiometry_and_molar_mass_follow_the_amount_unit(co):
    assert eqxb.tqstpc(0, 10) == ([2.0, 1.0], 1.0)  # CO2 over the components O, C
    assert eqxb.tqstsc(1) == ([0.0, 1.0], 1.0)
    eqxb.tqcsu(Quantity.Amount, AmountUnit.gram)
    stoi, mass = eqxb.tqstpc(0, 10)
    assert stoi == [2.0, 1.0] and mass == pytest.approx(2 * 15.9994 + 12.0107)
    assert eqxb.tqstsc(0)[1] == pytest.approx(15.9994)
    eqxb.tqcsu(Quantity.Amount, AmountUnit.kg)
    assert eqxb.tqstpc(1, 0)[1] == pytest.approx(0.0120107)
    assert all(type(x) is float for x in stoi) and type(mass) is float


def test_stoichiometry_length_comes_from_a_fresh_tqnosc(co, monkeypatch):
    monkeypatch.setattr(eqxb, "tqnosc", lambda: 1)
    assert eqxb.tqstpc(0, 10)[0] == [2.0]
    # A count beyond the buffer is cut to it.
    monkeypatch.setattr(eqxb, "tqnosc", lambda: 10 ** 6)
    assert len(eqxb.tqstsc(0)[0]) == 72


def test_a_failing_count_ends_tqstpc_before_its_result_lines(co, monkeypatch, transcript):
    def refuse():
        raise EquilixError(104, "refused")
    monkeypatch.setattr(eqxb, "tqnosc", refuse)
    transcript()
    with pytest.raises(EquilixError) as info:
        eqxb.tqstpc(0, 10)
    assert info.value.args == (104, "refused")
    assert transcript() == ["double mm", "double stoich_array[72]",
                            "tqstpc(1, 11, stoich_array, &mm, &error)"]


def test_charges_from_the_electron_component(charged):
    assert [eqxb.tqgnpc(0, c) for c in range(3)] == ["A", "A+", "B-2"]
    assert [eqxb.tqchar(0, c) for c in range(3)] == [0.0, 1.0, -2.0]
    assert eqxb.tqchar(1, 0) == 0.0
    assert all(type(eqxb.tqchar(0, c)) is float for c in range(3))


@pytest.mark.parametrize("call, code", [
    (lambda: eqxb.tqnop(), 104), (lambda: eqxb.tqgnp(0), 104), (lambda: eqxb.tqinp("A"), 104),
    (lambda: eqxb.tqmodl(0), 104), (lambda: eqxb.tqnopc(0), 104), (lambda: eqxb.tqgnpc(0, 0), 104),
    (lambda: eqxb.tqchar(0, 0), 104), (lambda: eqxb.tqnosc(), 104), (lambda: eqxb.tqgnsc(0), 104),
    (lambda: eqxb.tqinsc("C"), 104), (lambda: eqxb.tqcnsc(0, "x"), 104), (lambda: eqxb.tqstsc(0), 104),
    (lambda: eqxb.tqstpc(0, 0), 104), (lambda: eqxb.tqpcis(0, 0), 104), (lambda: eqxb.tqnosl(0), 104),
    (lambda: eqxb.tqnolc(0, 0), 104), (lambda: eqxb.tqgnlc(0, 0, 0), 104),
    (lambda: eqxb.tqinlc("A", 0, 0), 104),
])
def test_without_a_data_file(call, code):
    with pytest.raises(EquilixError) as info:
        call()
    assert info.value.args[0] == code


@pytest.mark.parametrize("call, exc, text", [
    (lambda: eqxb.tqinp(5), TypeError, "Argument 'name' has incorrect type (expected str, got int)"),
    (lambda: eqxb.tqinpc(b"C", 0), TypeError,
     "Argument 'name' has incorrect type (expected str, got bytes)"),
    (lambda: eqxb.tqinp(None), TypeError, None),
    (lambda: eqxb.tqgnp("0"), TypeError, "an integer is required"),
    (lambda: eqxb.tqgnpc(0, None), TypeError, "an integer is required"),
    (lambda: eqxb.tqgnp(2 ** 31), OverflowError, None),
    # The largest 32-bit index has no one-based counterpart.
    (lambda: eqxb.tqgnpc(2 ** 31 - 1, 0), OverflowError, None),
    (lambda: eqxb.tqinp("caf\u00e9"), UnicodeEncodeError, None),
    (lambda: eqxb.tqnop(0), TypeError, None),
    (lambda: eqxb.tqgnpc(0), TypeError, None),
    (lambda: eqxb.tqcnsc(0, 1), TypeError, "Argument 'name' has incorrect type (expected str, got int)"),
    (lambda: eqxb.tqcnsc(0, "\u00c5"), UnicodeEncodeError, None),
    (lambda: eqxb.tqinlc("C", 0, 2 ** 31 - 1), OverflowError, None),
    (lambda: eqxb.tqstsc(indexp=0), TypeError, None),
])
def test_argument_errors_come_before_the_engine_and_the_transcript(co, transcript, call, exc, text):
    transcript()
    with pytest.raises(exc) as info:
        call()
    if text is not None:
        assert info.value.args == (text,)
    assert transcript() == []


def test_arguments_by_keyword(co):
    assert eqxb.tqgnpc(indexc=10, indexp=0) == "CO2"
    assert eqxb.tqinpc(indexp=0, name="O3") == 7
    assert eqxb.tqgnp(indexp=1.9) == "C_Graphite(s)"  # truncated toward zero


@pytest.mark.parametrize("name, first_line, summary", [
    ("tqinsc", "tqinsc(str name)",
     "Get the zero-based index number of the specified system component."),
    ("tqgnsc", "tqgnsc(int indexs)", "Get the name of the specified system component."),
    ("tqcnsc", "tqcnsc(int indexs, str name)", "Change the name of the specified system component."),
    ("tqnosc", "tqnosc()", "Get the total number of system components."),
    ("tqstsc", "tqstsc(int indexs)", "Get the stoichiometry and molecular mass of a system component."),
    ("tqinp", "tqinp(str name)", "Get the zero-based index number of a specified phase."),
    ("tqgnp", "tqgnp(int indexp)", "Get the name of a specified phase."),
    ("tqmodl", "tqmodl(int indexp)", "Get the solution model name for the specified phase"),
    ("tqnop", "tqnop()", "Get the total number of phases."),
    ("tqinpc", "tqinpc(str name, int indexp)",
     "Get the zero-based index number of the specified phase constituent."),
    ("tqgnpc", "tqgnpc(int indexp, int indexc)", "Get the name of the specified phase constituent."),
    ("tqpcis", "tqpcis(int indexp, int indexc)",
     "Check if the specified phase constituent is permitted as an incoming"),
    ("tqnopc", "tqnopc(int indexp)", "Get the total number of constituents in the specified phase."),
    ("tqstpc", "tqstpc(int indexp, int indexc)",
     "Get the stoichiometry and molecular mass of the specified phase constituent."),
    ("tqchar", "tqchar(int indexp, int indexc)", "Get the charge of a phase constituent."),
    ("tqinlc", "tqinlc(str name, int indexp, int indexl)",
     "Get the index number of the specified sublattice constituent."),
    ("tqgnlc", "tqgnlc(int indexp, int indexl, int indexc)",
     "Get the name of the specified sublattice constituent."),
    ("tqnosl", "tqnosl(int indexp)", "Get the number of sublattices of the specified phase."),
    ("tqnolc", "tqnolc(int indexp, int indexl)",
     "Get the number of sublattice constituents of the specified sublattice."),
])
def test_docstrings_start_with_signature_and_summary(name, first_line, summary):
    lines = getattr(eqxb, name).__doc__.splitlines()
    assert lines[0] == first_line
    assert lines[1].strip() == "" and lines[2].strip() == summary
    if name == "tqpcis":
        assert lines[3].strip() == "species for SUBS phases."


TRANSCRIPTS = [
    ("tqinsc", lambda: eqxb.tqinsc("C"),
     ["int result", "char* chr_name = C", "tqinsc(chr_name, &result, &error)",
      "// (tqinsc) result = 2"]),
    ("tqgnsc", lambda: eqxb.tqgnsc(0),
     ["char result[25]", "tqgnsc(1, result, &error)", "// (tqgnsc) result = O"]),
    ("tqgnsc failing", lambda: eqxb.tqgnsc(-1),
     ["char result[25]", "tqgnsc(0, result, &error)", "tqerr(&msg, &error)"]),
    ("tqcnsc", lambda: eqxb.tqcnsc(0, "Ox\0cut"), ["char* chr_name = Ox", "tqcnsc(1, chr_name, &error)"]),
    ("tqnosc", lambda: eqxb.tqnosc(),
     ["int result", "tqnosc(&result, &error)", "// (tqnosc) result = 2"]),
    ("tqstsc", lambda: eqxb.tqstsc(0),
     ["int count_sc", "double mm", "double stoich_array[72]", "tqstsc(1, stoich_array, &mm, &error)",
      "int result", "tqnosc(&result, &error)", "// (tqnosc) result = 2",
      "// (tqstsc) stoich = 1.0, 0.0", "// (tqstsc) mm = 1.000000"]),
    ("tqstsc failing", lambda: eqxb.tqstsc(2),
     ["int count_sc", "double mm", "double stoich_array[72]", "tqstsc(3, stoich_array, &mm, &error)",
      "tqerr(&msg, &error)"]),
    ("tqinp", lambda: eqxb.tqinp("gas"),
     ["int result", "char* chr_name = gas", "tqinp(chr_name, &result, &error)",
      "// (tqinp) result = 1"]),
    ("tqinp failing", lambda: eqxb.tqinp("nope"),
     ["int result", "char* chr_name = nope", "tqinp(chr_name, &result, &error)",
      "tqerr(&msg, &error)"]),
    ("tqgnp", lambda: eqxb.tqgnp(1),
     ["char result[25]", "tqgnp(2, result, &error)", "// (tqgnp) result = C_Graphite(s)"]),
    ("tqgnp failing", lambda: eqxb.tqgnp(-1),
     ["char result[25]", "tqgnp(0, result, &error)", "tqerr(&msg, &error)"]),
    ("tqmodl", lambda: eqxb.tqmodl(1),
     ["char result[25]", "tqmodl(2, result, &error)", "// (tqmodl) result = PURE"]),
    ("tqnop", lambda: eqxb.tqnop(), ["int result", "tqnop(&result, &error)", "// (tqnop) result = 5"]),
    ("tqinpc", lambda: eqxb.tqinpc("CO2", 0),
     ["int result", "char* chr_name = CO2", "tqinpc(chr_name, 1, &result, &error)",
      "// (tqinpc) result = 11"]),
    ("tqgnpc", lambda: eqxb.tqgnpc(0, 10),
     ["char result[25]", "tqgnpc(1, 11, result, &error)", "// (tqgnpc) result = CO2"]),
    ("tqgnpc failing", lambda: eqxb.tqgnpc(0, -1),
     ["char result[25]", "tqgnpc(1, 0, result, &error)", "tqerr(&msg, &error)"]),
    ("tqpcis", lambda: eqxb.tqpcis(0, 0),
     ["int temp", "tqpcis(1, 1, &temp, &error)", "// (tqpcis) result = 1"]),
    ("tqnopc", lambda: eqxb.tqnopc(0),
     ["int result", "tqnopc(1, &result, &error)", "// (tqnopc) result = 12"]),
    ("tqstpc", lambda: eqxb.tqstpc(0, 10),
     ["double mm", "double stoich_array[72]", "tqstpc(1, 11, stoich_array, &mm, &error)",
      "int result", "tqnosc(&result, &error)", "// (tqnosc) result = 2",
      "// (tqstpc) stoich = 2.0, 1.0", "// (tqstpc) mm = 1.000000"]),
    ("tqchar", lambda: eqxb.tqchar(0, 0),
     ["double result", "tqchar(1, 1, &result, &error)", "// (tqchar) result = 0.000000"]),
    ("tqinlc", lambda: eqxb.tqinlc("C_Gr", 1, 0),
     ["int result", "char* chr_name = C_Gr", "tqinlc(chr_name, 2, 1, &result, &error)",
      "// (tqinlc) result = 1"]),
    ("tqgnlc", lambda: eqxb.tqgnlc(1, 0, 0),
     ["char result[25]", "tqgnlc(2, 1, 1, result, &error)", "// (tqgnlc) result = C_Graphite(s)"]),
    ("tqgnlc failing", lambda: eqxb.tqgnlc(1, 1, 0),
     ["char result[25]", "tqgnlc(2, 2, 1, result, &error)", "tqerr(&msg, &error)"]),
    ("tqnosl", lambda: eqxb.tqnosl(0),
     ["int result", "tqnosl(1, &result, &error)", "// (tqnosl) result = 1"]),
    ("tqnolc", lambda: eqxb.tqnolc(0, 0),
     ["int result", "tqnolc(1, 1, &result, &error)", "// (tqnolc) result = 12"]),
    ("tqgsp", lambda: eqxb.tqgsp(1),
     ["char result[25]", "tqgsp(2, result, &error)", "// (tqgsp) result = ENTERED"]),
    ("tqgsp failing", lambda: eqxb.tqgsp(9),
     ["char result[25]", "tqgsp(10, result, &error)", "tqerr(&msg, &error)"]),
    ("tqcsp", lambda: eqxb.tqcsp(1, Status.DORMANT), ["char* stt = DORMANT", "tqcsp(2, stt, &error)"]),
    ("tqgspc", lambda: eqxb.tqgspc(0, 4),
     ["char result[25]", "tqgspc(1, 5, result, &error)", "// (tqgspc) result = ENTERED"]),
    ("tqcspc", lambda: eqxb.tqcspc(0, 4, Status.ELIMINATED),
     ["char* stt = ELIMINATED", "tqcspc(1, 5, stt, &error)"]),
    ("tqcspc failing", lambda: eqxb.tqcspc(0, 12, Status.ENTERED),
     ["char* stt = ENTERED", "tqcspc(1, 13, stt, &error)", "tqerr(&msg, &error)"]),
]


@pytest.mark.parametrize("label, call, expected", TRANSCRIPTS, ids=[t[0] for t in TRANSCRIPTS])
def test_transcript_lines(co, transcript, label, call, expected):
    transcript()
    try:
        call()
    except EquilixError:
        assert label.endswith("failing")
    assert transcript() == expected
