# cython: language_level=3, autotestdict=False
"""Object interface of the equilix engine.

The classes of this module are static containers that group related
functions; they are never instantiated, and every method is a class method.
Arguments that designate a system component, phase or phase constituent take
its 0-based index or its exact name.

Info
    Copyright message, version number and array sizes of the library.
Units
    The five system units (pressure, volume, temperature, energy, amount).
ThermochemicalSystem
    Loading a thermochemical data-file and everything about its system
    components, phases and phase constituents.
EquilibriumCalculationBase
    Abstract base for internal use: the equilibrium conditions shared by the
    calculation classes, the getters of every equilibrium result for the
    system, its system components, phases and phase constituents, the
    listings captured as text and the result object.
AbsoluteEquilibriumCalculationBase
    Abstract base for internal use: conditions given as absolute incoming
    amounts of system components, phase constituents or formulas, and the
    incoming-amount results.
EquilibriumCalculation
    Single equilibria with incoming amounts, with or without a target
    (the temperature, pressure, volume or incoming amount at which a phase
    forms or a property reaches a value), and series over incoming amounts.
PhaseMapCalculation
    One-dimensional phase maps: every phase transition between two limits of
    temperature, pressure or an incoming amount.
StreamCalculation
    Calculations on named streams with their own temperature and pressure:
    stream properties, targets, and the reaction between streams.

Abbreviations used in the names of the interface:

    cf   complex formula          CP  heat capacity
    cfs  complex formulae         E   energy
    eq   equilibrium              G   Gibbs energy
    mm   molar mass               H   enthalpy
    ph   phase                    IA  incoming amount
    phs  phases                   MU  chemical potential
    pc   phase constituent        P   pressure
    pcs  phase constituents       S   entropy
    sc   system component         T   temperature
    scs  system components        V   volume
    st   stream                   VT  total volume
    sts  streams                  X   fraction
    tg   target                   XT  mole fraction
    tx   transition               y   mass fraction
    txs  transitions
"""

import time
import warnings

from collections import namedtuple
from pathlib import Path
from tempfile import NamedTemporaryFile

from .core import (get_error_info_dict, EquilixPyError, EquilixError, ErrorStrings, EquilixInfo,
                   ThermochemicalSystemConfig, Status, SolutionModel, switch_components,
                   Composition, PhaseConfig, PhaseConstituentConfig, SystemComponentConfig,
                   EquilibriumCalculationResult, StreamCalculationResult,
                   PhaseConstituentIncomingAmountState, ChemicalFormulaIncomingAmountState,
                   SystemComponentIncomingAmountState, StreamState, PhaseState,
                   PhaseConstituentState, SystemComponentState, ConfigurationOption, IoOption,
                   Quantity, PressureUnit, VolumeUnit, TemperatureUnit, EnergyUnit, AmountUnit,
                   ConditionVariable, TargetVariable, PhaseMapVariable, ResultVariable,
                   PhaseConstituentVariable, StreamVariable, PhaseConstituentData,
                   InteractionVariable)

from . import basic as eqxb

# Engine unit numbers: the process's standard output, the temporary listing
# file, and an error file for callers.
LIST_STDOUT_NUMBER = 6
LIST_FILE_NUMBER = 21
ERROR_FILE_NUMBER = 22

# Start the engine afresh with no message output to any unit: messages reach
# Python only inside the exceptions of the binding.
eqxb.tqini()
eqxb.tqcio(IoOption.ERROR, 0)

class _NoSystemLoaded:
    """Stands for the module caches until a data-file is loaded: any look-up
    raises a clear error instead of failing on None."""

    def _fail(self, *args):
        raise EquilixPyError("No thermochemical data-file has been loaded: call "
                             "ThermochemicalSystem.load(file_path) first")

    __getitem__ = __contains__ = __iter__ = __len__ = _fail


_NO_SYSTEM = _NoSystemLoaded()

# Module caches of the loaded system (_NO_SYSTEM until the first load). They
# are C statics, so they are not attributes of the module object.
cdef object scs_cache = _NO_SYSTEM
cdef object phs_cache = _NO_SYSTEM

_DUPLICATE_TAIL = ". This data file cannot be used with Equilix for Python."


def _query_stoich_list(stoich, scs=None):
    """_query_stoich_list(stoich, scs=None)

    Returns the amounts of the system components selected by scs (indices or
    names, in the order given) from the stoichiometry vector stoich; stoich
    itself when scs is None.
    """
    if scs is None:
        return stoich
    indices = [scs_cache[x]["index"] for x in scs]
    return [stoich[i] for i in indices]


def _build_stoich_dict(stoich, scs=None):
    """_build_stoich_dict(stoich, scs=None)

    Returns a dictionary system-component name -> amount from the
    stoichiometry vector stoich, in system-component index order, holding
    the components selected by scs (indices or names; all when None).
    """
    result = {}
    for i in range(scs_cache["count"]):
        name = scs_cache[i]["name"]
        if scs is None or i in scs or name in scs:
            result[name] = stoich[i]
    return result


_ARRAY_SIZE_KEYS = ("na", "nb", "nc", "nd", "ne", "nf", "ng", "nh", "ni", "nj", "nk")

_ARRAY_SIZE_LINES = (
    "a %5i Constituents.\n",
    "b %5i System components.\n",
    "c %5i Mixture phases.\n",
    "d %5i Excess Gibbs energy coefficients for a mixture phase.\n",
    "e %5i Excess magnetic coefficients for a mixture phase.\n",
    "f %5i Sublattices for a mixture phase.\n",
    "g %5i Constituents of a sublattice.\n",
    "h %5i Oxide constituents of a phase described by the Gaye-Kapoor-Frohberg or modified "
    "quasichemical formalisms.\n",
    "i %5i Gibbs energy/heat capacity equations for a constituent.\n",
    "j %5i Gibbs energy/heat capacity equations.\n",
    "k %5i Constituents with P,T-dependent molar volumes.\n",
)


def _array_size_str(title, sizes):
    text = title + "\n" + "=" * len(title) + "\n"
    for fmt, value in zip(_ARRAY_SIZE_LINES, sizes):
        text += fmt % value
    return text


# The classes, in three files that Cython reads in at this place, in this order.
include "friendly_system.pxi"
include "friendly_base.pxi"
include "friendly_calculations.pxi"


# The module body runs once per process. An import after the module was taken
# out of sys.modules would get the first module object back without a word,
# its state not set up again; this finder refuses such an import instead. It
# is registered last, so a failed import leaves nothing in the way of a new
# one, and a reload of the module object (which passes it as target) passes.
class _ReimportRefusal:
    @staticmethod
    def find_spec(name, path=None, target=None):
        if target is None and name == __name__:
            raise RuntimeError("Module 'friendly' has already been imported. "
                               "Re-initialisation is not supported.")
        return None


__import__("sys").meta_path.insert(0, _ReimportRefusal)
del _ReimportRefusal
