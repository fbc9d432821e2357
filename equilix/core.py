"""Enumerations, records and error classes shared by equilix.basic and equilix.friendly.

Enumeration members are named after the engine's option keywords: a member's
``name`` is what the binding sends to the engine, and keywords read back from
the engine become members through ``Enum[name]``. Member values carry no
meaning beyond being distinct.

The record classes are plain containers: the object interface builds them
with positional values and fills their remaining attributes afterwards. An
attribute that nobody has written holds None.
"""

import enum
import math
import re
import sys
from dataclasses import dataclass, field


def _enumeration(name, members, doc):
    """Build an enumeration of this module whose members have distinct values."""
    result = enum.Enum(name, [(m, i) for i, m in enumerate(members, start=1)], module=__name__)
    result.__doc__ = doc
    return result


# ---------------------------------------------------------------------------
# Enumerations of engine keywords

Status = _enumeration(
    "Status", ["ENTERED", "DORMANT", "ELIMINATED"],
    "Status of a phase or phase constituent.")

_MODEL_CODES = [
    "IDMX", "IDBS", "IDDZ", "IDWZ", "IDVD", "IDVT", "IDSR",
    "RKMP", "HOCH", "WAGN", "BDEF", "SITZ",
    "QKTO", "QUAS", "QSOL", "QUSL",
    "SUBL", "SUBE", "SUBX", "SUBI", "SUBS", "SUBO", "SUBP", "SUBM", "SUBK", "SUBG", "SUBQ",
    "GAYE", "HTDZ", "HTSZ", "HTWZ", "PICZ", "PIMZ", "PIWZ",
]

SolutionModel = _enumeration(
    "SolutionModel",
    ["PURE"] + [code + suffix for code in _MODEL_CODES for suffix in ("", "M")],
    "Model name of a phase as the engine reports it: PURE for a stoichiometric phase, "
    "otherwise the four letters of the model code, followed by M for a phase with "
    "magnetic terms.")

ConfigurationOption = _enumeration(
    "ConfigurationOption", ["E", "S"],
    "Configuration options: E the electron constraint, S the stream-property switch.")

IoOption = _enumeration(
    "IoOption", ["FILE", "ERROR", "LIST", "PLOT", "LANGUAGE"],
    "I/O units of the engine and the language of its messages.")

Quantity = _enumeration(
    "Quantity", ["Pressure", "Volume", "Temperature", "Energy", "Amount"],
    "Quantities that have a system unit.")

PressureUnit = _enumeration(
    "PressureUnit", ["bar", "atm", "Pa", "kPa", "psi", "torr"], "Pressure units.")
VolumeUnit = _enumeration(
    "VolumeUnit", ["dm3", "cm3", "m3", "ft3", "in3"], "Volume units.")
TemperatureUnit = _enumeration(
    "TemperatureUnit", ["K", "C", "F"], "Temperature units.")
EnergyUnit = _enumeration(
    "EnergyUnit", ["J", "cal", "Btu", "kWh"], "Energy units.")
AmountUnit = _enumeration(
    "AmountUnit", ["mol", "gram", "kg", "tonne", "lb"], "Amount units.")

ConditionVariable = _enumeration(
    "ConditionVariable",
    ["P", "VT", "T", "A", "IA", "MU", "AC", "CP", "H", "S", "G", "V", "AT", "XT", "XPT"],
    "Equilibrium conditions and targets.")

TargetVariable = _enumeration(
    "TargetVariable", ["NoTarget", "P", "V", "T", "IA", "IA0", "MU"],
    "Target variables of a calculation; NoTarget is sent to the engine as a blank.")

PhaseMapVariable = _enumeration(
    "PhaseMapVariable", ["PF", "PN", "TF", "TN", "IA0", "IAF", "IAN"],
    "Steps of a one-dimensional phase map.")

ResultVariable = _enumeration(
    "ResultVariable",
    ["P", "VT", "T", "A", "IA", "MU", "AC", "pH", "Eh", "CP", "H", "S", "G", "V",
     "CPM", "HM", "SM", "GM", "VM", "X", "XP", "AP"],
    "Results of a calculation.")

PhaseConstituentVariable = _enumeration(
    "PhaseConstituentVariable", ["CP", "H", "S", "G", "V", "T"],
    "Properties of a phase constituent at the current temperature and pressure.")

StreamVariable = _enumeration(
    "StreamVariable", ["CP", "H", "S", "G", "V"], "Extensive properties of a stream.")

PhaseConstituentData = _enumeration(
    "PhaseConstituentData", ["H", "S", "CP", "TT", "HT", "V", "GC", "M", "CH"],
    "Thermodynamic data items of a phase constituent.")

InteractionVariable = _enumeration(
    "InteractionVariable", ["G", "M"],
    "Kinds of excess interaction: G Gibbs energy, M magnetic.")

LimitVariable = _enumeration(
    "LimitVariable", ["PLOW", "PHIGH", "VLOW", "VHIGH", "TLOW", "THIGH"],
    "Limits of target searches.")

FunctionData = _enumeration(
    "FunctionData", ["H", "S", "Cp", "Tt", "Ht", "V"], "Data items of a named function.")

FunctionSumVariable = _enumeration(
    "FunctionSumVariable", ["G", "V"], "Function sums of a phase constituent.")


class ErrorStrings(enum.Enum):
    """Texts of the errors that the object interface reports itself."""

    ERROR_PHASE_TRANSITION_LIMIT_EXCEEDED = (
        "The phase map was stopped: it found more than 100 phase transitions in one walk.")


# ---------------------------------------------------------------------------
# Errors

class EquilixError(Exception):
    """An error reported by the engine.

    Raised as ``EquilixError(code, text)`` after a failed engine call, where
    ``text`` is the engine's message, or with a single text.
    """

    def __init__(self, *args):
        super().__init__(*args)
        if len(args) >= 2:
            self.code, self.message = args[0], args[1]
        else:
            self.code = None
            self.message = args[0] if args else None

    def __str__(self):
        if len(self.args) == 2:
            return str(self.args[1])
        return super().__str__()


class EquilixPyError(Exception):
    """An error that the Python object interface reports itself."""

    def __str__(self):
        if len(self.args) == 1 and isinstance(self.args[0], ErrorStrings):
            return self.args[0].value
        return super().__str__()


def get_error_info_dict():
    """Describe the exception being handled as a dictionary.

    Keys: "type" (the exception class name), "code" (the engine error code of
    an EquilixError, else None) and "message" (its text). All three are None
    when no exception is being handled.
    """
    exc = sys.exc_info()[1]
    if exc is None:
        return {"type": None, "code": None, "message": None}
    return {
        "type": type(exc).__name__,
        "code": exc.code if isinstance(exc, EquilixError) else None,
        "message": str(exc),
    }


# ---------------------------------------------------------------------------
# Chemical formulas

_FORMULA_TOKEN = re.compile(r"\s*(?:([A-Z][a-z]*)|([(\[])|([)\]])|(\d+(?:\.\d*)?|\.\d+))")


class Composition:
    """The elements of a chemical formula and how many of each one formula unit holds.

    Formulas are written as element symbols, each optionally followed by a
    count ("Fe2O3", "Cr0.3Mn0.7C"); parenthesised or bracketed groups take a
    count after the closing bracket ("Na(OH)2"). ``amounts`` maps each element,
    in the order of its first appearance, to its count.
    """

    def __init__(self, formula):
        if not isinstance(formula, str):
            raise TypeError("A chemical formula must be a str.")
        self.formula = formula
        self.amounts = self._parse(formula)

    @staticmethod
    def _parse(formula):
        stack = [{}]
        pos = 0
        last = None  # what a following count multiplies: an element name or a closed group
        text = formula.rstrip()
        if not text.strip():
            raise ValueError("Empty chemical formula.")
        while pos < len(text):
            m = _FORMULA_TOKEN.match(text, pos)
            if m is None:
                raise ValueError("Invalid chemical formula '%s' at position %d." % (formula, pos))
            pos = m.end()
            element, opening, closing, count = m.groups()
            if element is not None:
                stack[-1][element] = stack[-1].get(element, 0.0) + 1.0
                last = ("element", element)
            elif opening is not None:
                stack.append({})
                last = None
            elif closing is not None:
                if len(stack) == 1:
                    raise ValueError("Unbalanced brackets in chemical formula '%s'." % formula)
                group = stack.pop()
                for name, n in group.items():
                    stack[-1][name] = stack[-1].get(name, 0.0) + n
                last = ("group", group)
            else:
                n = float(count)
                if last is None:
                    raise ValueError("Misplaced count in chemical formula '%s'." % formula)
                kind, what = last
                if kind == "element":
                    stack[-1][what] += n - 1.0
                else:
                    for name, k in what.items():
                        stack[-1][name] += k * (n - 1.0)
                last = None
        if len(stack) != 1:
            raise ValueError("Unbalanced brackets in chemical formula '%s'." % formula)
        return stack[0]

    def __repr__(self):
        return "Composition(%r)" % self.formula


def switch_components(amounts, components):
    """Express amounts of elements in another set of components.

    ``amounts`` maps element names to amounts (or is a formula or a
    Composition); ``components`` maps each new component's name to its formula
    (a str, a Composition or a mapping of element counts). Returns a dictionary
    from component name to amount whose element sums equal ``amounts``.
    Raises ValueError when the amounts cannot be expressed in the components.
    """
    target = _as_element_amounts(amounts)
    names = list(components)
    columns = [_as_element_amounts(components[n]) for n in names]
    elements = list(dict.fromkeys(list(target) + [e for c in columns for e in c]))
    rows = [[c.get(e, 0.0) for c in columns] + [target.get(e, 0.0)] for e in elements]
    ncol = len(names)
    pivots = []
    r = 0
    for c in range(ncol):
        best = max(range(r, len(rows)), key=lambda i: abs(rows[i][c]), default=None)
        if best is None or abs(rows[best][c]) < 1e-12:
            continue
        rows[r], rows[best] = rows[best], rows[r]
        p = rows[r][c]
        rows[r] = [v / p for v in rows[r]]
        for i in range(len(rows)):
            if i != r and rows[i][c] != 0.0:
                f = rows[i][c]
                rows[i] = [a - f * b for a, b in zip(rows[i], rows[r])]
        pivots.append(c)
        r += 1
    scale = max([abs(v) for v in target.values()] + [1.0])
    for row in rows[r:]:
        if abs(row[-1]) > 1e-9 * scale:
            raise ValueError("The amounts cannot be expressed in the given components.")
    if len(pivots) < ncol:
        raise ValueError("The given components are not independent.")
    return {names[c]: rows[i][-1] for i, c in enumerate(pivots)}


def _as_element_amounts(value):
    if isinstance(value, str):
        return Composition(value).amounts
    if isinstance(value, Composition):
        return value.amounts
    return {str(k): float(v) for k, v in value.items()}


# ---------------------------------------------------------------------------
# Library information and system configuration

@dataclass
class EquilixInfo:
    """Copyright message, version number and array sizes of the library."""

    copyright_message: str
    version_number: str
    array_size_max: dict
    array_size_used: dict


@dataclass
class SystemComponentConfig:
    """A system component of the loaded system: index, name and molar mass."""

    index: int
    name: str
    mm: float


@dataclass
class PhaseConstituentConfig:
    """A phase constituent: index within its phase, name, molar mass, stoichiometry
    and mass fractions (both keyed by system-component name)."""

    index: int
    name: str
    mm: float
    stoich: dict
    y_scs: dict


@dataclass
class PhaseConfig:
    """A phase: index, name, solution model and its constituents by name."""

    index: int
    name: str
    model: object
    pcs: dict = field(default_factory=dict, init=False)


@dataclass
class ThermochemicalSystemConfig:
    """The loaded system: data-file path, units in force, system components and phases by name."""

    file_path: object
    units: dict
    scs: dict = field(default_factory=dict, init=False)
    phs: dict = field(default_factory=dict, init=False)


# ---------------------------------------------------------------------------
# Result states

@dataclass
class SystemComponentState:
    """Result values of a system component, in the whole system or within a phase."""

    index: int
    name: str
    A: float = field(default=None, init=False)
    X: float = field(default=None, init=False)
    AC: float = field(default=None, init=False)
    MU: float = field(default=None, init=False)


@dataclass
class PhaseConstituentState:
    """Result values of a phase constituent."""

    index: int
    name: str
    status: object
    A: float = field(default=None, init=False)
    AC: float = field(default=None, init=False)
    MU: float = field(default=None, init=False)
    X: float = field(default=None, init=False)
    Cp: float = field(default=None, init=False)
    H: float = field(default=None, init=False)
    S: float = field(default=None, init=False)
    G: float = field(default=None, init=False)
    V: float = field(default=None, init=False)
    CpM: float = field(default=None, init=False)
    HM: float = field(default=None, init=False)
    SM: float = field(default=None, init=False)
    GM: float = field(default=None, init=False)
    VM: float = field(default=None, init=False)


@dataclass
class PhaseState(PhaseConstituentState):
    """Result values of a phase, with its system components and constituents by name."""

    scs: dict = field(default_factory=dict, init=False)
    pcs: dict = field(default_factory=dict, init=False)


class PhaseConstituentIncomingAmountState:
    """An incoming amount of a phase constituent: phase name, constituent name, amount."""

    def __init__(self, ph, pc, A):
        self.ph = ph
        self.pc = pc
        self._A = A

    @property
    def A(self):
        return self._A

    @A.setter
    def A(self, value):
        self._A = value

    def __eq__(self, other):
        if not isinstance(other, PhaseConstituentIncomingAmountState):
            return NotImplemented
        return (self.ph, self.pc, self._A) == (other.ph, other.pc, other._A)

    def __repr__(self):
        return "PhaseConstituentIncomingAmountState(ph=%r, pc=%r, A=%r)" % (self.ph, self.pc, self._A)


@dataclass
class SystemComponentIncomingAmountState:
    """An incoming amount of a system component: component name and amount."""

    sc: str
    A: float


def _loaded_component_names():
    """The names of the system components of the loaded system, or None when
    no system is loaded."""
    from . import basic
    try:
        return [basic.tqgnsc(i) for i in range(basic.tqnosc())]
    except EquilixError:
        return None


def _in_system_components(elements):
    """Element counts of one formula unit expressed in the system components
    of the loaded system.

    While the components are the elements (or no system is loaded) the
    elements are kept as they stand. Otherwise each component's composition
    is read from its name, which names a species of the system ("FeO"), and
    the formula is written in those components; ValueError when it cannot be.
    """
    names = _loaded_component_names()
    if names is None or all(e in names for e in elements):
        return dict(elements)
    components = {}
    for name in names:
        try:
            components[name] = Composition(name).amounts
        except ValueError:
            continue  # not a formula: it cannot hold an element of one
    try:
        amounts = switch_components(elements, components)
    except ValueError:
        raise ValueError("The elements %s cannot be expressed in the system components %s."
                         % (", ".join(elements), ", ".join(names))) from None
    scale = max([abs(v) for v in elements.values()] + [1.0])
    return {name: amounts[name] for name in components
            if abs(amounts[name]) > 1e-12 * scale}


class ChemicalFormulaIncomingAmountState:
    """An incoming amount given as a chemical formula.

    ``scs_A`` maps the system components of the loaded system that the
    formula holds to their count per formula unit times the amount ``A``.
    While the components are the elements, these are the formula's elements
    in the order of their first appearance.
    """

    def __init__(self, cf, A):
        self.cf = cf
        self.A = A
        self.composition = Composition(cf)
        per_unit = _in_system_components(self.composition.amounts)
        self.scs_A = {name: n * A for name, n in per_unit.items()}

    def __repr__(self):
        return "ChemicalFormulaIncomingAmountState(cf=%r, A=%r)" % (self.cf, self.A)


class StreamState:
    """A stream: name, temperature, pressure, the units in force when it was
    defined, and the incoming amounts of its phase constituents (``A_pcs``).

    ``A`` is the total of the constituent amounts. ``Cp``, ``H``, ``S``, ``G``
    and ``V`` hold the stream's properties once they have been calculated.
    """

    def __init__(self, name, T, P, units):
        self.name = name
        self.T = T
        self.P = P
        self.units = units
        self.A_pcs = []
        self.Cp = None
        self.H = None
        self.S = None
        self.G = None
        self.V = None

    @property
    def A(self):
        return math.fsum(pc.A for pc in self.A_pcs)

    def __repr__(self):
        return "StreamState(name=%r, T=%r, P=%r, A_pcs=%r)" % (self.name, self.T, self.P, self.A_pcs)


# ---------------------------------------------------------------------------
# Calculation results

@dataclass(kw_only=True)
class EquilibriumCalculationResult:
    """The results of one equilibrium calculation.

    Built with the units in force, the data-file checksum and the timing of
    the calculation; then filled with the system values, the states of the
    system components and phases (by name), the incoming amounts and the
    settings listing, or with ``error`` for a calculation that failed.
    """

    units: dict = None
    ts_md5: object = None
    t_start: object = None
    t_end: object = None
    dt: float = None
    P: float = field(default=None, init=False)
    T: float = field(default=None, init=False)
    A: float = field(default=None, init=False)
    CpM: float = field(default=None, init=False)
    HM: float = field(default=None, init=False)
    SM: float = field(default=None, init=False)
    GM: float = field(default=None, init=False)
    VM: float = field(default=None, init=False)
    Cp: float = field(default=None, init=False)
    H: float = field(default=None, init=False)
    S: float = field(default=None, init=False)
    G: float = field(default=None, init=False)
    V: float = field(default=None, init=False)
    scs: dict = field(default_factory=dict, init=False)
    phs: dict = field(default_factory=dict, init=False)
    IAs: list = field(default_factory=list, init=False)
    str_inputs: str = field(default=None, init=False)
    error: dict = field(default=None, init=False)


@dataclass(kw_only=True)
class StreamCalculationResult(EquilibriumCalculationResult):
    """The results of a stream calculation: those of an equilibrium calculation,
    the changes from the streams (``dCp`` to ``dV``) and the stream records."""

    dCp: float = field(default=None, init=False)
    dH: float = field(default=None, init=False)
    dS: float = field(default=None, init=False)
    dG: float = field(default=None, init=False)
    dV: float = field(default=None, init=False)
    streams: dict = field(default_factory=dict, init=False)
