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


class Info:
    """Information about the library: copyright, version and array sizes."""

    @classmethod
    def get_copyright_message(cls):
        """Info.get_copyright_message(cls)

        Returns the engine's copyright lines followed by a notice on the
        Python interface.
        """
        return (eqxb.tqcprt() + "\n"
                + "Equilix for Python: object interface to the equilibrium engine.")

    @classmethod
    def get_version_number(cls):
        """Info.get_version_number(cls)

        Returns the version number of the Python interface.
        """
        return "826.2.0"

    @classmethod
    def get_array_size_max_dict(cls):
        """Info.get_array_size_max_dict(cls)

        Returns the engine's maximum array sizes, keyed "na" to "nk".
        """
        return dict(zip(_ARRAY_SIZE_KEYS, eqxb.tqsize()))

    @classmethod
    def get_array_size_max_list(cls):
        """Info.get_array_size_max_list(cls)

        Returns the engine's maximum array sizes as a list.
        """
        return list(eqxb.tqsize())

    @classmethod
    def get_array_size_max_str(cls):
        """Info.get_array_size_max_str(cls)

        Returns the engine's maximum array sizes as a text table.
        """
        return _array_size_str("Equilix Maximum Internal Array Dimensions", eqxb.tqsize())

    @classmethod
    def get_array_size_used_dict(cls):
        """Info.get_array_size_used_dict(cls)

        Returns the array sizes used by the loaded system, keyed "na" to "nk".
        """
        return dict(zip(_ARRAY_SIZE_KEYS, eqxb.tqused()))

    @classmethod
    def get_array_size_used_list(cls):
        """Info.get_array_size_used_list(cls)

        Returns the array sizes used by the loaded system as a list.
        """
        return list(eqxb.tqused())

    @classmethod
    def get_array_size_used_str(cls):
        """Info.get_array_size_used_str(cls)

        Returns the array sizes used by the loaded system as a text table.
        """
        return _array_size_str("Equilix Currently Used Internal Array Dimensions", eqxb.tqused())

    @classmethod
    def get_object(cls):
        """Info.get_object(cls)

        Returns an EquilixInfo record with the copyright message, the version
        number and the maximum and used array sizes.
        """
        copyright_message = cls.get_copyright_message()
        version_number = cls.get_version_number()
        size_max = cls.get_array_size_max_dict()
        size_used = cls.get_array_size_used_dict()
        return EquilixInfo(copyright_message, version_number, size_max, size_used)


class Units:
    """The system units of the engine: pressure, volume, temperature, energy and amount."""

    @classmethod
    def set(cls, P=PressureUnit.atm, V=VolumeUnit.m3, T=TemperatureUnit.C, E=EnergyUnit.kWh,
            A=AmountUnit.kg):
        """Units.set(cls, P=PressureUnit.atm, V=VolumeUnit.m3, T=TemperatureUnit.C, E=EnergyUnit.kWh, A=AmountUnit.kg)

        Sets all five system units; a unit left out takes its default.
        """
        eqxb.tqcsu(Quantity.Pressure, P)
        eqxb.tqcsu(Quantity.Volume, V)
        eqxb.tqcsu(Quantity.Temperature, T)
        eqxb.tqcsu(Quantity.Energy, E)
        eqxb.tqcsu(Quantity.Amount, A)
        ThermochemicalSystem._update()

    @classmethod
    def use_equilix_defaults(cls):
        """Units.use_equilix_defaults(cls)

        Sets the units atm, m3, C, kWh and kg.
        """
        cls.set(P=PressureUnit.atm, V=VolumeUnit.m3, T=TemperatureUnit.C, E=EnergyUnit.kWh,
                A=AmountUnit.kg)

    @classmethod
    def set_P_unit(cls, unit):
        """Units.set_P_unit(cls, unit)

        Sets the pressure unit (a PressureUnit member).
        """
        eqxb.tqcsu(Quantity.Pressure, unit)
        ThermochemicalSystem._update()

    @classmethod
    def set_V_unit(cls, unit):
        """Units.set_V_unit(cls, unit)

        Sets the volume unit (a VolumeUnit member).
        """
        eqxb.tqcsu(Quantity.Volume, unit)
        ThermochemicalSystem._update()

    @classmethod
    def set_T_unit(cls, unit):
        """Units.set_T_unit(cls, unit)

        Sets the temperature unit (a TemperatureUnit member).
        """
        eqxb.tqcsu(Quantity.Temperature, unit)
        ThermochemicalSystem._update()

    @classmethod
    def set_E_unit(cls, unit):
        """Units.set_E_unit(cls, unit)

        Sets the energy unit (an EnergyUnit member).
        """
        eqxb.tqcsu(Quantity.Energy, unit)
        ThermochemicalSystem._update()

    @classmethod
    def set_A_unit(cls, unit):
        """Units.set_A_unit(cls, unit)

        Sets the amount unit (an AmountUnit member).
        """
        eqxb.tqcsu(Quantity.Amount, unit)
        ThermochemicalSystem._update()

    @classmethod
    def get(cls):
        """Units.get(cls)

        Returns the five units in force, keyed "P", "V", "T", "E", "A".
        """
        return {"P": eqxb.tqgsu(Quantity.Pressure),
                "V": eqxb.tqgsu(Quantity.Volume),
                "T": eqxb.tqgsu(Quantity.Temperature),
                "E": eqxb.tqgsu(Quantity.Energy),
                "A": eqxb.tqgsu(Quantity.Amount)}

    @classmethod
    def get_P_unit(cls):
        """Units.get_P_unit(cls)

        Returns the pressure unit in force.
        """
        return eqxb.tqgsu(Quantity.Pressure)

    @classmethod
    def get_V_unit(cls):
        """Units.get_V_unit(cls)

        Returns the volume unit in force.
        """
        return eqxb.tqgsu(Quantity.Volume)

    @classmethod
    def get_T_unit(cls):
        """Units.get_T_unit(cls)

        Returns the temperature unit in force.
        """
        return eqxb.tqgsu(Quantity.Temperature)

    @classmethod
    def get_E_unit(cls):
        """Units.get_E_unit(cls)

        Returns the energy unit in force.
        """
        return eqxb.tqgsu(Quantity.Energy)

    @classmethod
    def get_A_unit(cls):
        """Units.get_A_unit(cls)

        Returns the amount unit in force.
        """
        return eqxb.tqgsu(Quantity.Amount)

    @classmethod
    def get_str(cls):
        """Units.get_str(cls)

        Returns the units in force as a text table.
        """
        text = "Units Currently Used by Equilix\n"
        text += "===============================\n"
        text += "Pressure:    %s\n" % eqxb.tqgsu(Quantity.Pressure).name
        text += "Volume:      %s\n" % eqxb.tqgsu(Quantity.Volume).name
        text += "Temperature: %s\n" % eqxb.tqgsu(Quantity.Temperature).name
        text += "Energy:      %s\n" % eqxb.tqgsu(Quantity.Energy).name
        text += "Amount:      %s\n" % eqxb.tqgsu(Quantity.Amount).name
        return text


def _rename_repeats(names):
    """Marks the second and later occurrences of a name with "#" and their number."""
    if len(set(names)) == len(names):
        return names
    seen = []
    result = []
    for name in names:
        if name in seen:
            seen.append(name)
            result.append(name + "#" + str(seen.count(name)))
        else:
            seen.append(name)
            result.append(name)
    return result


def _duplicate_text(kind, name, earlier, later):
    return ("A duplicate " + kind + " '" + name + "' was found in the thermochemical data file. "
            "It occurs at index " + str(earlier) + " and " + str(later) + _DUPLICATE_TAIL)


class ThermochemicalSystem:
    """The loaded thermochemical system: data-file loading, system components,
    phases and phase constituents."""

    current_file_path = None
    current_file_md5 = None
    ts = None

    # -- loading and the system-configuration object ---------------------------

    @classmethod
    def load(cls, file_path):
        """ThermochemicalSystem.load(cls, file_path)

        Loads a thermochemical data-file: transparent (".cst") or text (".dat").
        The engine is initialised afresh, so the system units return to bar,
        dm3, K, J and mol.
        """
        file_path = Path(file_path)
        if not file_path.exists():
            raise FileExistsError(str(file_path) + " does not exist")
        eqxb.tqini()
        eqxb.tqcio(IoOption.ERROR, 0)
        if file_path.suffix == ".cst":
            try:
                eqxb.tqopnt(file_path, 10)
                eqxb.tqrcst()
                eqxb.tqclos(10)
            except EquilixError as e:
                raise EquilixError(str(e) + "\n" + str(file_path))
        elif file_path.suffix == ".dat":
            try:
                eqxb.tqopna(file_path, 10)
                eqxb.tqrfil()
                eqxb.tqclos(10)
            except EquilixError as e:
                raise EquilixError(str(e) + "\n" + str(file_path))
        else:
            raise ValueError('Invalid path. The file extension must be either ".cst" or ".dat".')
        cls.current_file_path = file_path
        cls._update()
        if any([str(key).startswith("e(") for key in scs_cache]):
            eqxb.tqconf(ConfigurationOption.E)

    @classmethod
    def _build_cache(cls):
        """ThermochemicalSystem._build_cache(cls)

        Reads the system components, phases and phase constituents of the
        loaded system from the engine into the module caches.
        """
        global scs_cache, phs_cache
        if cls.current_file_path is None:
            return
        scs_cache = _NO_SYSTEM
        phs_cache = _NO_SYSTEM
        scs_cache = {}
        n = eqxb.tqnosc()
        scs_cache["count"] = n
        sc_names = [eqxb.tqgnsc(i) for i in range(n)]
        sc_stoich = [eqxb.tqstsc(i) for i in range(n)]
        unit = eqxb.tqgsu(Quantity.Amount)
        eqxb.tqcsu(Quantity.Amount, AmountUnit.gram)
        sc_stoich_g = [eqxb.tqstsc(i) for i in range(n)]
        eqxb.tqcsu(Quantity.Amount, unit)
        for i in range(n):
            name = sc_names[i]
            entry = {"index": i, "name": name, "stoich": sc_stoich[i][0], "mm": sc_stoich[i][1],
                     "mm_g": sc_stoich_g[i][1]}
            scs_cache[i] = entry
            if name in scs_cache:
                raise EquilixPyError(_duplicate_text("system component", name,
                                                     scs_cache[name]["index"], i))
            scs_cache[name] = entry

        phs_cache = {}
        m = eqxb.tqnop()
        phs_cache["count"] = m
        ph_names = [eqxb.tqgnp(p) for p in range(m)]
        ph_models = [eqxb.tqmodl(p).name for p in range(m)]
        for p in range(m):
            name = ph_names[p]
            entry = {"index": p, "name": name, "model": ph_models[p], "pcs": {}}
            phs_cache[p] = entry
            if name in phs_cache:
                raise EquilixPyError(_duplicate_text("phase", name, phs_cache[name]["index"], p))
            phs_cache[name] = entry

        for p in range(phs_cache["count"]):
            pcs = phs_cache[p]["pcs"]
            k = eqxb.tqnopc(p)
            pcs["count"] = k
            pc_names = _rename_repeats([eqxb.tqgnpc(p, j) for j in range(k)])
            pc_stoich = [eqxb.tqstpc(p, j) for j in range(k)]
            for j in range(k):
                amounts, mm = pc_stoich[j]
                entry = {"index": j, "name": pc_names[j], "stoich": {}, "mm": mm, "y_scs": {}}
                for c in range(scs_cache["count"]):
                    sc_entry = scs_cache[c]
                    a = amounts[c]
                    y = sc_entry["mm"] * a / mm if mm > 0.0 else 0.0
                    entry["stoich"][c] = a
                    entry["stoich"][sc_entry["name"]] = a
                    entry["y_scs"][c] = y
                    entry["y_scs"][sc_entry["name"]] = y
                pcs[j] = entry
                pcs[pc_names[j]] = entry

    @classmethod
    def _update(cls):
        """ThermochemicalSystem._update(cls)

        Rebuilds the module caches and then the system-configuration object.
        """
        cls._build_cache()
        cls.ts = cls._build_object()

    @classmethod
    def _build_object(cls):
        """ThermochemicalSystem._build_object(cls)

        Returns a new ThermochemicalSystemConfig of the loaded system, or None
        while no data-file has been loaded.
        """
        if cls.current_file_path is None:
            return None
        ts = ThermochemicalSystemConfig(cls.current_file_path, Units.get())
        ts.scs.update(cls._build_object_scs(ts))
        ts.phs.update(cls._build_object_phs(ts))
        return ts

    @classmethod
    def _build_object_scs(cls, ts):
        """ThermochemicalSystem._build_object_scs(cls, ts)

        Returns a new dictionary name -> SystemComponentConfig.
        """
        result = {}
        for i in range(scs_cache["count"]):
            entry = scs_cache[i]
            record = SystemComponentConfig(i, entry["name"], entry["mm"])
            if record.name in result:
                raise EquilixPyError(_duplicate_text("system component", record.name,
                                                     result[record.name].index, record.index))
            result[record.name] = record
        return result

    @classmethod
    def _build_object_phs(cls, ts):
        """ThermochemicalSystem._build_object_phs(cls, ts)

        Returns a new dictionary name -> PhaseConfig, each with its constituents.
        """
        result = {}
        for i in range(phs_cache["count"]):
            entry = phs_cache[i]
            record = PhaseConfig(i, entry["name"], SolutionModel[entry["model"]])
            record.pcs.update(cls._build_object_ph_pcs(i, ts))
            if record.name in result:
                raise EquilixPyError(_duplicate_text("phase", record.name,
                                                     result[record.name].index, record.index))
            result[record.name] = record
        return result

    @classmethod
    def _build_object_ph_pcs(cls, int i_ph, ts):
        """ThermochemicalSystem._build_object_ph_pcs(cls, int i_ph, ts)

        Returns a new dictionary name -> PhaseConstituentConfig for phase i_ph.
        """
        result = {}
        ph_entry = phs_cache[i_ph]
        for j in range(ph_entry["pcs"]["count"]):
            record = ThermochemicalSystem.get_config_pc(i_ph, j)
            if record.name in result:
                raise EquilixPyError(
                    "A duplicate constituent '" + record.name + "' was found in phase '"
                    + ph_entry["name"] + "' in the thermochemical data file. It occurs at index "
                    + str(result[record.name].index) + " and " + str(record.index)
                    + _DUPLICATE_TAIL)
            result[record.name] = record
        return result

    @classmethod
    def get_object(cls):
        """ThermochemicalSystem.get_object(cls)

        Returns the system-configuration object of the loaded system (None
        before the first load).
        """
        return cls.ts

    # -- transparent data-file header ------------------------------------------

    @classmethod
    def get_cst_info_dict(cls):
        """ThermochemicalSystem.get_cst_info_dict(cls)

        Returns the header of the loaded transparent data-file as a dictionary.
        """
        header = eqxb.tqgtrh()
        return {"ver": header[0], "nwp": header[1], "vnw": header[2], "dtc": header[3],
                "rem": header[4]}

    @classmethod
    def get_cst_info_str(cls):
        """ThermochemicalSystem.get_cst_info_str(cls)

        Returns the header of the loaded transparent data-file as a text table.
        """
        header = eqxb.tqgtrh()
        ver, nwp, vnw, dtc, rem = header[0], header[1], header[2], header[3], header[4]
        text = "Transparent Data File Header Information\n"
        text += "========================================\n"
        text += "dtc  File Creation Timestamp          %04d-%02d-%02d %02d:%02d:%02d\n" % (
            dtc[0], dtc[1], dtc[2], dtc[3], dtc[4], dtc[5])
        text += "rem  Remarks                          %s\n" % rem
        text += "ver  Header Format Version            %i\n" % ver
        text += "nwp  Source Program Name              %s\n" % nwp
        text += "vnw  Source Program Version           %i.%i.%i\n" % (vnw[0], vnw[1], vnw[2])
        return text

    # -- system components -------------------------------------------------------

    @classmethod
    def get_count_scs(cls):
        """ThermochemicalSystem.get_count_scs(cls)

        Returns the number of system components.
        """
        return scs_cache["count"]

    @classmethod
    def get_index_sc(cls, sc):
        """ThermochemicalSystem.get_index_sc(cls, sc)

        Returns the index of a system component.
        """
        return scs_cache[sc]["index"]

    @classmethod
    def get_name_sc(cls, sc):
        """ThermochemicalSystem.get_name_sc(cls, sc)

        Returns the name of a system component.
        """
        return scs_cache[sc]["name"]

    @classmethod
    def get_name_scs(cls):
        """ThermochemicalSystem.get_name_scs(cls)

        Returns the names of all system components.
        """
        return [scs_cache[i]["name"] for i in range(scs_cache["count"])]

    @classmethod
    def get_mm_sc(cls, sc):
        """ThermochemicalSystem.get_mm_sc(cls, sc)

        Returns the molar mass of a system component in the current amount unit.
        """
        return scs_cache[sc]["mm"]

    @classmethod
    def get_mm_scs(cls):
        """ThermochemicalSystem.get_mm_scs(cls)

        Returns the molar masses of all system components.
        """
        return [scs_cache[i]["mm"] for i in range(scs_cache["count"])]

    @classmethod
    def get_stoich_sc(cls, sc, scs=None):
        """ThermochemicalSystem.get_stoich_sc(cls, sc, scs=None)

        Returns the stoichiometry of a system component, selected by scs.
        """
        return _query_stoich_list(scs_cache[sc]["stoich"], scs)

    @classmethod
    def get_stoich_scs(cls, scs=None):
        """ThermochemicalSystem.get_stoich_scs(cls, scs=None)

        Returns the stoichiometries of all system components, selected by scs.
        """
        return [_query_stoich_list(scs_cache[i]["stoich"], scs)
                for i in range(scs_cache["count"])]

    @classmethod
    def get_config_sc(cls, sc):
        """ThermochemicalSystem.get_config_sc(cls, sc)

        Returns a SystemComponentConfig record of a system component.
        """
        index = cls.get_index_sc(sc)
        name = cls.get_name_sc(sc)
        mm = cls.get_mm_sc(sc)
        return SystemComponentConfig(index, name, mm)

    @classmethod
    def get_config_scs(cls):
        """ThermochemicalSystem.get_config_scs(cls)

        Returns SystemComponentConfig records of all system components.
        """
        return [cls.get_config_sc(i) for i in range(scs_cache["count"])]

    @classmethod
    def get_str_scs(cls):
        """ThermochemicalSystem.get_str_scs(cls)

        Returns the list of system components as a text table.
        """
        text = "SYSTEM COMPONENTS\n"
        text += "INDEX NAME\n"
        for i in range(scs_cache["count"]):
            text += "%5i %s\n" % (i, scs_cache[i]["name"])
        return text

    # -- phases --------------------------------------------------------------------

    @classmethod
    def get_count_phs(cls):
        """ThermochemicalSystem.get_count_phs(cls)

        Returns the number of phases.
        """
        return phs_cache["count"]

    @classmethod
    def get_index_ph(cls, ph):
        """ThermochemicalSystem.get_index_ph(cls, ph)

        Returns the index of a phase.
        """
        return phs_cache[ph]["index"]

    @classmethod
    def get_name_ph(cls, ph):
        """ThermochemicalSystem.get_name_ph(cls, ph)

        Returns the name of a phase.
        """
        return phs_cache[ph]["name"]

    @classmethod
    def get_name_phs(cls):
        """ThermochemicalSystem.get_name_phs(cls)

        Returns the names of all phases.
        """
        return [phs_cache[i]["name"] for i in range(phs_cache["count"])]

    @classmethod
    def get_model_ph(cls, ph):
        """ThermochemicalSystem.get_model_ph(cls, ph)

        Returns the solution model of a phase.
        """
        return SolutionModel[phs_cache[ph]["model"]]

    @classmethod
    def get_model_phs(cls):
        """ThermochemicalSystem.get_model_phs(cls)

        Returns the solution models of all phases.
        """
        return [SolutionModel[phs_cache[i]["model"]] for i in range(phs_cache["count"])]

    @classmethod
    def get_status_ph(cls, ph):
        """ThermochemicalSystem.get_status_ph(cls, ph)

        Returns the status of a phase.
        """
        return eqxb.tqgsp(phs_cache[ph]["index"])

    @classmethod
    def get_status_phs(cls):
        """ThermochemicalSystem.get_status_phs(cls)

        Returns the statuses of all phases.
        """
        return [eqxb.tqgsp(i) for i in range(phs_cache["count"])]

    @classmethod
    def set_status_ph(cls, ph, status):
        """ThermochemicalSystem.set_status_ph(cls, ph, status)

        Sets the status of a phase.
        """
        eqxb.tqcsp(phs_cache[ph]["index"], status)

    @classmethod
    def set_status_phs(cls, status):
        """ThermochemicalSystem.set_status_phs(cls, status)

        Sets the status of all phases.
        """
        for i in range(phs_cache["count"]):
            eqxb.tqcsp(i, status)

    @classmethod
    def get_config_ph(cls, ph):
        """ThermochemicalSystem.get_config_ph(cls, ph)

        Returns a PhaseConfig record of a phase, with its constituents.
        """
        index = cls.get_index_ph(ph)
        name = cls.get_name_ph(ph)
        model = cls.get_model_ph(ph)
        record = PhaseConfig(index, name, model)
        pcs = {}
        for pc_record in cls.get_config_pcs_in_ph(ph):
            pcs[pc_record.name] = pc_record
        record.pcs.update(pcs)
        return record

    @classmethod
    def get_config_phs(cls):
        """ThermochemicalSystem.get_config_phs(cls)

        Returns PhaseConfig records of all phases.
        """
        return [cls.get_config_ph(i) for i in range(phs_cache["count"])]

    @classmethod
    def get_str_phs(cls):
        """ThermochemicalSystem.get_str_phs(cls)

        Returns the list of phases as a text table.
        """
        text = "PHASES\n"
        text += "INDEX NAME\n"
        for i in range(phs_cache["count"]):
            text += "%5i %s\n" % (i, phs_cache[i]["name"])
        return text

    # -- constituents: counts, indices, names ----------------------------------------

    @classmethod
    def get_count_pcs_in_ph(cls, ph):
        """ThermochemicalSystem.get_count_pcs_in_ph(cls, ph)

        Returns the number of constituents of a phase.
        """
        return phs_cache[ph]["pcs"]["count"]

    @classmethod
    def get_count_pcs(cls):
        """ThermochemicalSystem.get_count_pcs(cls)

        Returns the number of constituents of all phases together.
        """
        return sum([phs_cache[i]["pcs"]["count"] for i in range(phs_cache["count"])])

    @classmethod
    def get_index_pc(cls, ph, pc):
        """ThermochemicalSystem.get_index_pc(cls, ph, pc)

        Returns the index of a constituent within its phase.
        """
        return phs_cache[ph]["pcs"][pc]["index"]

    @classmethod
    def get_name_pc(cls, ph, pc):
        """ThermochemicalSystem.get_name_pc(cls, ph, pc)

        Returns the name of a constituent.
        """
        return phs_cache[ph]["pcs"][pc]["name"]

    @classmethod
    def get_name_pcs_in_ph(cls, ph):
        """ThermochemicalSystem.get_name_pcs_in_ph(cls, ph)

        Returns the names of the constituents of a phase.
        """
        pcs = phs_cache[ph]["pcs"]
        return [pcs[j]["name"] for j in range(pcs["count"])]

    @classmethod
    def get_name_pcs(cls):
        """ThermochemicalSystem.get_name_pcs(cls)

        Returns the names of the constituents of all phases, phase by phase.
        """
        result = []
        for i in range(phs_cache["count"]):
            pcs = phs_cache[i]["pcs"]
            for j in range(pcs["count"]):
                result.append(pcs[j]["name"])
        return result

    @classmethod
    def get_name_ph_pcs(cls):
        """ThermochemicalSystem.get_name_ph_pcs(cls)

        Returns pairs (phase name, constituent name) of all constituents.
        """
        result = []
        for i in range(phs_cache["count"]):
            entry = phs_cache[i]
            pcs = entry["pcs"]
            for j in range(pcs["count"]):
                result.append((entry["name"], pcs[j]["name"]))
        return result

    @classmethod
    def get_str_phs_pcs(cls):
        """ThermochemicalSystem.get_str_phs_pcs(cls)

        Returns the table of all phases and constituents with their statuses.
        """
        text = "PHASES AND CONSTITUENTS\n"
        text += "%5s %-25s %-10s %5s %-25s %s\n" % (
            "INDEX", "PHASE NAME", "STATUS", "INDEX", "CONSTITUENT NAME", "STATUS")
        for i in range(phs_cache["count"]):
            entry = phs_cache[i]
            text += "%5i %-25s %-10s" % (i, entry["name"], eqxb.tqgsp(i).name)
            if entry["model"] == "PURE":
                text += "\n"
                continue
            pcs = entry["pcs"]
            for j in range(pcs["count"]):
                text += "%s %5i %-25s %s\n" % (" " * (6 if j == 0 else 48), j, pcs[j]["name"],
                                                eqxb.tqgspc(i, j).name)
        return text

    # -- constituents: molar masses, stoichiometries, mass fractions -------------------

    @classmethod
    def get_mm_pc(cls, ph, pc):
        """ThermochemicalSystem.get_mm_pc(cls, ph, pc)

        Returns the molar mass of a constituent in the current amount unit.
        """
        return phs_cache[ph]["pcs"][pc]["mm"]

    @classmethod
    def get_mm_pcs_in_ph(cls, ph):
        """ThermochemicalSystem.get_mm_pcs_in_ph(cls, ph)

        Returns the molar masses of the constituents of a phase.
        """
        pcs = phs_cache[ph]["pcs"]
        return [pcs[j]["mm"] for j in range(pcs["count"])]

    @classmethod
    def get_mm_pcs(cls):
        """ThermochemicalSystem.get_mm_pcs(cls)

        Returns the molar masses of the constituents of all phases.
        """
        result = []
        for i in range(phs_cache["count"]):
            pcs = phs_cache[i]["pcs"]
            for j in range(pcs["count"]):
                result.append(pcs[j]["mm"])
        return result

    @classmethod
    def get_stoich_pc(cls, ph, pc, scs=None):
        """ThermochemicalSystem.get_stoich_pc(cls, ph, pc, scs=None)

        Returns the stoichiometry of a constituent, selected by scs.
        """
        return _query_stoich_list(_pc_stoich_vector(phs_cache[ph]["pcs"][pc]), scs)

    @classmethod
    def get_stoich_pcs_in_ph(cls, ph, scs=None):
        """ThermochemicalSystem.get_stoich_pcs_in_ph(cls, ph, scs=None)

        Returns the stoichiometries of the constituents of a phase, selected by scs.
        """
        pcs = phs_cache[ph]["pcs"]
        return [_query_stoich_list(_pc_stoich_vector(pcs[j]), scs) for j in range(pcs["count"])]

    @classmethod
    def get_stoich_pcs(cls, scs=None):
        """ThermochemicalSystem.get_stoich_pcs(cls, scs=None)

        Returns the stoichiometries of the constituents of all phases, selected by scs.
        """
        result = []
        for i in range(phs_cache["count"]):
            pcs = phs_cache[i]["pcs"]
            for j in range(pcs["count"]):
                result.append(_query_stoich_list(_pc_stoich_vector(pcs[j]), scs))
        return result

    @classmethod
    def get_y_sc_pc(cls, ph, pc, sc):
        """ThermochemicalSystem.get_y_sc_pc(cls, ph, pc, sc)

        Returns the mass fraction of a system component in a constituent.
        """
        return phs_cache[ph]["pcs"][pc]["y_scs"][sc]

    @classmethod
    def get_y_scs_pc(cls, ph, pc, scs=None):
        """ThermochemicalSystem.get_y_scs_pc(cls, ph, pc, scs=None)

        Returns the mass fractions of the selected system components in a constituent.
        """
        if scs is None:
            return [cls.get_y_sc_pc(ph, pc, k) for k in range(scs_cache["count"])]
        return [cls.get_y_sc_pc(ph, pc, s) for s in scs]

    @classmethod
    def get_y_sc_pcs_in_ph(cls, ph, sc):
        """ThermochemicalSystem.get_y_sc_pcs_in_ph(cls, ph, sc)

        Returns the mass fraction of a system component in each constituent of a phase.
        """
        return [cls.get_y_sc_pc(ph, i, sc) for i in range(phs_cache[ph]["pcs"]["count"])]

    @classmethod
    def get_y_scs_pcs_in_ph(cls, ph, scs=None):
        """ThermochemicalSystem.get_y_scs_pcs_in_ph(cls, ph, scs=None)

        Returns the mass fractions of the selected system components in each
        constituent of a phase.
        """
        return [cls.get_y_scs_pc(ph, i, scs) for i in range(phs_cache[ph]["pcs"]["count"])]

    @classmethod
    def get_y_sc_pcs(cls, sc):
        """ThermochemicalSystem.get_y_sc_pcs(cls, sc)

        Returns the mass fraction of a system component in every constituent.
        """
        result = []
        for index in range(cls.get_count_phs()):
            result.extend(cls.get_y_sc_pcs_in_ph(index, sc))
        return result

    @classmethod
    def get_y_scs_pcs(cls, scs=None):
        """ThermochemicalSystem.get_y_scs_pcs(cls, scs=None)

        Returns the mass fractions of the selected system components in every constituent.
        """
        result = []
        for index in range(cls.get_count_phs()):
            result.extend(cls.get_y_scs_pcs_in_ph(index, scs))
        return result

    # -- constituents: configurations and statuses ---------------------------------

    @classmethod
    def get_config_pc(cls, ph, pc):
        """ThermochemicalSystem.get_config_pc(cls, ph, pc)

        Returns a PhaseConstituentConfig record of a constituent.
        """
        entry = phs_cache[ph]["pcs"][pc]
        index = entry["index"]
        name = entry["name"]
        mm = entry["mm"]
        stoich = {}
        for k in range(scs_cache["count"]):
            stoich[scs_cache[k]["name"]] = entry["stoich"][k]
        y_scs = {}
        for k in range(scs_cache["count"]):
            y_scs[scs_cache[k]["name"]] = entry["y_scs"][k]
        return PhaseConstituentConfig(index, name, mm, stoich, y_scs)

    @classmethod
    def get_config_pcs_in_ph(cls, ph):
        """ThermochemicalSystem.get_config_pcs_in_ph(cls, ph)

        Returns PhaseConstituentConfig records of the constituents of a phase.
        """
        count = phs_cache[ph]["pcs"]["count"]
        return [cls.get_config_pc(ph, i) for i in range(count)]

    @classmethod
    def get_status_pc(cls, ph, pc):
        """ThermochemicalSystem.get_status_pc(cls, ph, pc)

        Returns the status of a constituent.
        """
        ph_entry = phs_cache[ph]
        i_ph = ph_entry["index"]
        i_pc = ph_entry["pcs"][pc]["index"]
        return eqxb.tqgspc(i_ph, i_pc)

    @classmethod
    def get_status_pcs_in_ph(cls, ph):
        """ThermochemicalSystem.get_status_pcs_in_ph(cls, ph)

        Returns the statuses of the constituents of a phase.
        """
        ph_entry = phs_cache[ph]
        i_ph = ph_entry["index"]
        return [eqxb.tqgspc(i_ph, i) for i in range(ph_entry["pcs"]["count"])]

    @classmethod
    def get_status_pcs(cls):
        """ThermochemicalSystem.get_status_pcs(cls)

        Returns the statuses of the constituents of all phases.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            for i in range(phs_cache[i_ph]["pcs"]["count"]):
                result.append(eqxb.tqgspc(i_ph, i))
        return result

    @classmethod
    def set_status_pc(cls, ph, pc, status):
        """ThermochemicalSystem.set_status_pc(cls, ph, pc, status)

        Sets the status of a constituent.
        """
        ph_entry = phs_cache[ph]
        i_ph = ph_entry["index"]
        i_pc = ph_entry["pcs"][pc]["index"]
        eqxb.tqcspc(i_ph, i_pc, status)

    @classmethod
    def set_status_pcs_in_ph(cls, ph, status):
        """ThermochemicalSystem.set_status_pcs_in_ph(cls, ph, status)

        Sets the status of every constituent of a phase.
        """
        ph_entry = phs_cache[ph]
        i_ph = ph_entry["index"]
        for i in range(ph_entry["pcs"]["count"]):
            eqxb.tqcspc(i_ph, i, status)

    @classmethod
    def set_status_pcs(cls, status):
        """ThermochemicalSystem.set_status_pcs(cls, status)

        Sets the status of every constituent of all phases.
        """
        for i_ph in range(phs_cache["count"]):
            for i in range(phs_cache[i_ph]["pcs"]["count"]):
                eqxb.tqcspc(i_ph, i, status)


def _all_pcs_results(variable):
    # One engine result per phase constituent, phase by phase.
    result = []
    for i_ph in range(phs_cache["count"]):
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(variable, i_ph, i_pc))
    return result


def _pc_stoich_vector(entry):
    """The stoichiometry of a cached constituent as a list in system-component order."""
    stoich = entry["stoich"]
    return [stoich[c] for c in range(scs_cache["count"])]


class EquilibriumCalculationBase:
    """Base functionality shared by all equilibrium calculation classes:
    equilibrium conditions, result getters and listing capture."""

    result_type = EquilibriumCalculationResult
    t_start = None
    t_end = None
    dt = None

    # -- removal of conditions -------------------------------------------------

    @classmethod
    def remove_eq_condition(cls, int number):
        """EquilibriumCalculationBase.remove_eq_condition(cls, int number)

        Removes the equilibrium condition with the given number (an incoming
        amount, chemical potential or activity).
        """
        eqxb.tqremc(number)

    @classmethod
    def remove_eq_conditions_IA(cls):
        """EquilibriumCalculationBase.remove_eq_conditions_IA(cls)

        Removes all incoming amounts, chemical potentials and activities.
        """
        eqxb.tqremc(0)

    @classmethod
    def remove_eq_conditions_all(cls):
        """EquilibriumCalculationBase.remove_eq_conditions_all(cls)

        Removes all incoming amounts, chemical potentials and activities, and
        the target.
        """
        eqxb.tqremc(-2)

    # -- system-level conditions -----------------------------------------------

    @classmethod
    def _set_eq_condition_sys(cls, variable, double value):
        """EquilibriumCalculationBase._set_eq_condition_sys(cls, variable, double value)

        Sets a system-level equilibrium condition and returns its number.
        """
        return eqxb.tqsetc(variable, -1, -1, value)

    @classmethod
    def set_eq_P(cls, double value):
        """EquilibriumCalculationBase.set_eq_P(cls, double value)

        Sets the pressure. Returns the equilibrium condition number.
        """
        return cls._set_eq_condition_sys(ConditionVariable.P, value)

    @classmethod
    def set_eq_VT(cls, double value):
        """EquilibriumCalculationBase.set_eq_VT(cls, double value)

        Sets the total volume. Returns the equilibrium condition number.
        """
        return cls._set_eq_condition_sys(ConditionVariable.VT, value)

    @classmethod
    def set_eq_T(cls, double value):
        """EquilibriumCalculationBase.set_eq_T(cls, double value)

        Sets the temperature. Returns the equilibrium condition number.
        """
        return cls._set_eq_condition_sys(ConditionVariable.T, value)

    @classmethod
    def set_eq_Cp(cls, double value):
        """EquilibriumCalculationBase.set_eq_Cp(cls, double value)

        Sets the system's heat capacity as target. Returns the equilibrium
        condition number.
        """
        return cls._set_eq_condition_sys(ConditionVariable.CP, value)

    @classmethod
    def set_eq_H(cls, double value):
        """EquilibriumCalculationBase.set_eq_H(cls, double value)

        Sets the system's enthalpy as target. Returns the equilibrium
        condition number.
        """
        return cls._set_eq_condition_sys(ConditionVariable.H, value)

    @classmethod
    def set_eq_S(cls, double value):
        """EquilibriumCalculationBase.set_eq_S(cls, double value)

        Sets the system's entropy as target. Returns the equilibrium condition
        number.
        """
        return cls._set_eq_condition_sys(ConditionVariable.S, value)

    @classmethod
    def set_eq_G(cls, double value):
        """EquilibriumCalculationBase.set_eq_G(cls, double value)

        Sets the system's Gibbs energy as target. Returns the equilibrium
        condition number.
        """
        return cls._set_eq_condition_sys(ConditionVariable.G, value)

    @classmethod
    def set_eq_V(cls, double value):
        """EquilibriumCalculationBase.set_eq_V(cls, double value)

        Sets the system's (extensive) volume as target. Returns the equilibrium
        condition number.
        """
        return cls._set_eq_condition_sys(ConditionVariable.V, value)

    # -- phase-level conditions ------------------------------------------------

    @classmethod
    def _set_eq_condition_ph(cls, variable, ph, double value):
        """EquilibriumCalculationBase._set_eq_condition_ph(cls, variable, ph, double value)

        Sets a phase-level equilibrium condition and returns its number.
        """
        if type(variable) is not ConditionVariable:
            raise TypeError("Invalid variable type. ConditionVariable expected.")
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqsetc(variable, i_ph, -2, value)

    @classmethod
    def set_eq_A_ph(cls, ph, double value):
        """EquilibriumCalculationBase.set_eq_A_ph(cls, ph, double value)

        Sets the phase's amount as target: its formation for a value of 0 or
        above, its precipitation (mixture phases only) for a value below 0.
        ph: phase name or zero-based index (str or int).
        Returns the equilibrium condition number.
        """
        return cls._set_eq_condition_ph(ConditionVariable.A, ph, value)

    @classmethod
    def set_eq_Cp_ph(cls, ph, double value):
        """EquilibriumCalculationBase.set_eq_Cp_ph(cls, ph, double value)

        Sets the phase's heat capacity as target.
        ph: phase name or zero-based index (str or int).
        Returns the equilibrium condition number.
        """
        return cls._set_eq_condition_ph(ConditionVariable.CP, ph, value)

    @classmethod
    def set_eq_H_ph(cls, ph, double value):
        """EquilibriumCalculationBase.set_eq_H_ph(cls, ph, double value)

        Sets the phase's enthalpy as target.
        ph: phase name or zero-based index (str or int).
        Returns the equilibrium condition number.
        """
        return cls._set_eq_condition_ph(ConditionVariable.H, ph, value)

    @classmethod
    def set_eq_S_ph(cls, ph, double value):
        """EquilibriumCalculationBase.set_eq_S_ph(cls, ph, double value)

        Sets the phase's entropy as target.
        ph: phase name or zero-based index (str or int).
        Returns the equilibrium condition number.
        """
        return cls._set_eq_condition_ph(ConditionVariable.S, ph, value)

    @classmethod
    def set_eq_G_ph(cls, ph, double value):
        """EquilibriumCalculationBase.set_eq_G_ph(cls, ph, double value)

        Sets the phase's Gibbs energy as target.
        ph: phase name or zero-based index (str or int).
        Returns the equilibrium condition number.
        """
        return cls._set_eq_condition_ph(ConditionVariable.G, ph, value)

    @classmethod
    def set_eq_V_ph(cls, ph, double value):
        """EquilibriumCalculationBase.set_eq_V_ph(cls, ph, double value)

        Sets the phase's volume as target.
        ph: phase name or zero-based index (str or int).
        Returns the equilibrium condition number.
        """
        return cls._set_eq_condition_ph(ConditionVariable.V, ph, value)

    # -- timing ----------------------------------------------------------------

    @classmethod
    def _start_calc(cls):
        """EquilibriumCalculationBase._start_calc(cls)"""
        cls.t_start = time.time()
        cls.t_end = None
        cls.dt = None

    @classmethod
    def _end_calc(cls):
        """EquilibriumCalculationBase._end_calc(cls)"""
        cls.t_end = time.time()
        cls.dt = cls.t_end - cls.t_start

    # -- results of the system -------------------------------------------------


    @classmethod
    def get_eq_P(cls):
        """EquilibriumCalculationBase.get_eq_P(cls)

        Gets the system's pressure at equilibrium.
        Returns the pressure (float).
        """
        return eqxb.tqgetr(ResultVariable.P, -1, -1)

    @classmethod
    def get_eq_VT(cls):
        """EquilibriumCalculationBase.get_eq_VT(cls)

        Gets the system's total volume at equilibrium.
        Returns the total volume (float).
        """
        return eqxb.tqgetr(ResultVariable.VT, -1, -1)

    @classmethod
    def get_eq_T(cls):
        """EquilibriumCalculationBase.get_eq_T(cls)

        Gets the system's temperature at equilibrium.
        Returns the temperature (float).
        """
        return eqxb.tqgetr(ResultVariable.T, -1, -1)

    @classmethod
    def get_eq_A(cls):
        """EquilibriumCalculationBase.get_eq_A(cls)

        Gets the system's amount at equilibrium.
        Returns the amount (float).
        """
        return eqxb.tqgetr(ResultVariable.A, -1, -1)

    @classmethod
    def get_eq_Cp(cls):
        """EquilibriumCalculationBase.get_eq_Cp(cls)

        Gets the system's heat capacity at equilibrium.
        Returns the heat capacity (float).
        """
        return eqxb.tqgetr(ResultVariable.CP, -1, -1)

    @classmethod
    def get_eq_H(cls):
        """EquilibriumCalculationBase.get_eq_H(cls)

        Gets the system's enthalpy at equilibrium.
        Returns the enthalpy (float).
        """
        return eqxb.tqgetr(ResultVariable.H, -1, -1)

    @classmethod
    def get_eq_S(cls):
        """EquilibriumCalculationBase.get_eq_S(cls)

        Gets the system's entropy at equilibrium.
        Returns the entropy (float).
        """
        return eqxb.tqgetr(ResultVariable.S, -1, -1)

    @classmethod
    def get_eq_G(cls):
        """EquilibriumCalculationBase.get_eq_G(cls)

        Gets the system's Gibbs energy at equilibrium.
        Returns the Gibbs energy (float).
        """
        return eqxb.tqgetr(ResultVariable.G, -1, -1)

    @classmethod
    def get_eq_V(cls):
        """EquilibriumCalculationBase.get_eq_V(cls)

        Gets the system's volume at equilibrium.
        Returns the volume (float).
        """
        return eqxb.tqgetr(ResultVariable.V, -1, -1)

    @classmethod
    def get_eq_CpM(cls):
        """EquilibriumCalculationBase.get_eq_CpM(cls)

        Gets the system's heat capacity per amount at equilibrium.
        Returns the heat capacity per amount (float).
        """
        return eqxb.tqgetr(ResultVariable.CPM, -1, -1)

    @classmethod
    def get_eq_HM(cls):
        """EquilibriumCalculationBase.get_eq_HM(cls)

        Gets the system's enthalpy per amount at equilibrium.
        Returns the enthalpy per amount (float).
        """
        return eqxb.tqgetr(ResultVariable.HM, -1, -1)

    @classmethod
    def get_eq_SM(cls):
        """EquilibriumCalculationBase.get_eq_SM(cls)

        Gets the system's entropy per amount at equilibrium.
        Returns the entropy per amount (float).
        """
        return eqxb.tqgetr(ResultVariable.SM, -1, -1)

    @classmethod
    def get_eq_GM(cls):
        """EquilibriumCalculationBase.get_eq_GM(cls)

        Gets the system's Gibbs energy per amount at equilibrium.
        Returns the Gibbs energy per amount (float).
        """
        return eqxb.tqgetr(ResultVariable.GM, -1, -1)

    @classmethod
    def get_eq_VM(cls):
        """EquilibriumCalculationBase.get_eq_VM(cls)

        Gets the system's volume per amount at equilibrium.
        Returns the volume per amount (float).
        """
        return eqxb.tqgetr(ResultVariable.VM, -1, -1)

    # -- results of the system components --------------------------------------


    @classmethod
    def get_eq_A_sc(cls, sc):
        """EquilibriumCalculationBase.get_eq_A_sc(cls, sc)

        Gets the amount of a system component in the whole system at
        equilibrium.
        sc: system component name or zero-based index (str or int).
        Returns the amount (float).
        """
        i_sc = scs_cache[sc]["index"]
        return eqxb.tqgetr(ResultVariable.A, -1, i_sc)

    @classmethod
    def get_eq_AC_sc(cls, sc):
        """EquilibriumCalculationBase.get_eq_AC_sc(cls, sc)

        Gets the activity of a system component in the whole system at
        equilibrium.
        sc: system component name or zero-based index (str or int).
        Returns the activity (float).
        """
        i_sc = scs_cache[sc]["index"]
        return eqxb.tqgetr(ResultVariable.AC, -1, i_sc)

    @classmethod
    def get_eq_MU_sc(cls, sc):
        """EquilibriumCalculationBase.get_eq_MU_sc(cls, sc)

        Gets the chemical potential of a system component in the whole system at
        equilibrium.
        sc: system component name or zero-based index (str or int).
        Returns the chemical potential (float).
        """
        i_sc = scs_cache[sc]["index"]
        return eqxb.tqgetr(ResultVariable.MU, -1, i_sc)

    @classmethod
    def get_eq_X_sc(cls, sc):
        """EquilibriumCalculationBase.get_eq_X_sc(cls, sc)

        Gets the amount fraction of a system component in the whole system at
        equilibrium.
        sc: system component name or zero-based index (str or int).
        Returns the amount fraction (float).
        """
        i_sc = scs_cache[sc]["index"]
        return eqxb.tqgetr(ResultVariable.X, -1, i_sc)

    @classmethod
    def get_eq_A_scs(cls):
        """EquilibriumCalculationBase.get_eq_A_scs(cls)

        Gets the amount of every system component in the whole system at
        equilibrium.
        Returns a list of amount values (float), in system-component order.
        """
        result = []
        for i_sc in range(scs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.A, -1, i_sc))
        return result

    @classmethod
    def get_eq_AC_scs(cls):
        """EquilibriumCalculationBase.get_eq_AC_scs(cls)

        Gets the activity of every system component in the whole system at
        equilibrium.
        Returns a list of activity values (float), in system-component order.
        """
        result = []
        for i_sc in range(scs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.AC, -1, i_sc))
        return result

    @classmethod
    def get_eq_MU_scs(cls):
        """EquilibriumCalculationBase.get_eq_MU_scs(cls)

        Gets the chemical potential of every system component in the whole system at
        equilibrium.
        Returns a list of chemical potential values (float), in system-component order.
        """
        result = []
        for i_sc in range(scs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.MU, -1, i_sc))
        return result

    @classmethod
    def get_eq_X_scs(cls):
        """EquilibriumCalculationBase.get_eq_X_scs(cls)

        Gets the amount fraction of every system component in the whole system at
        equilibrium.
        Returns a list of amount fraction values (float), in system-component order.
        """
        result = []
        for i_sc in range(scs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.X, -1, i_sc))
        return result

    @classmethod
    def get_eq_A_sc_in_ph(cls, ph, sc):
        """EquilibriumCalculationBase.get_eq_A_sc_in_ph(cls, ph, sc)

        Gets the amount of a system component in a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        sc: system component name or zero-based index (str or int).
        Returns the amount (float).
        """
        i_sc = scs_cache[sc]["index"]
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.AP, i_ph, i_sc)

    @classmethod
    def get_eq_X_sc_in_ph(cls, ph, sc):
        """EquilibriumCalculationBase.get_eq_X_sc_in_ph(cls, ph, sc)

        Gets the amount fraction of a system component in a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        sc: system component name or zero-based index (str or int).
        Returns the amount fraction (float).
        """
        i_sc = scs_cache[sc]["index"]
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.XP, i_ph, i_sc)

    @classmethod
    def get_eq_A_scs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_A_scs_in_ph(cls, ph)

        Gets the amount of every system component in a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of amount values (float), in system-component order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_sc in range(scs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.AP, i_ph, i_sc))
        return result

    @classmethod
    def get_eq_X_scs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_X_scs_in_ph(cls, ph)

        Gets the amount fraction of every system component in a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of amount fraction values (float), in system-component order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_sc in range(scs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.XP, i_ph, i_sc))
        return result

    # -- results of the phases --------------------------------------------------


    @classmethod
    def get_eq_A_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_A_ph(cls, ph)

        Gets the amount of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.A, i_ph, -1)

    @classmethod
    def get_eq_AC_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_AC_ph(cls, ph)

        Gets the activity of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the activity (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.AC, i_ph, -1)

    @classmethod
    def get_eq_MU_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_MU_ph(cls, ph)

        Gets the chemical potential of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the chemical potential (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.MU, i_ph, -1)

    @classmethod
    def get_eq_Cp_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_Cp_ph(cls, ph)

        Gets the heat capacity of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the heat capacity (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.CP, i_ph, -1)

    @classmethod
    def get_eq_H_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_H_ph(cls, ph)

        Gets the enthalpy of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the enthalpy (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.H, i_ph, -1)

    @classmethod
    def get_eq_S_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_S_ph(cls, ph)

        Gets the entropy of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the entropy (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.S, i_ph, -1)

    @classmethod
    def get_eq_G_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_G_ph(cls, ph)

        Gets the Gibbs energy of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the Gibbs energy (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.G, i_ph, -1)

    @classmethod
    def get_eq_V_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_V_ph(cls, ph)

        Gets the volume of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the volume (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.V, i_ph, -1)

    @classmethod
    def get_eq_CpM_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_CpM_ph(cls, ph)

        Gets the heat capacity per amount of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the heat capacity per amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.CPM, i_ph, -1)

    @classmethod
    def get_eq_HM_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_HM_ph(cls, ph)

        Gets the enthalpy per amount of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the enthalpy per amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.HM, i_ph, -1)

    @classmethod
    def get_eq_SM_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_SM_ph(cls, ph)

        Gets the entropy per amount of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the entropy per amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.SM, i_ph, -1)

    @classmethod
    def get_eq_GM_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_GM_ph(cls, ph)

        Gets the Gibbs energy per amount of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the Gibbs energy per amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.GM, i_ph, -1)

    @classmethod
    def get_eq_VM_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_VM_ph(cls, ph)

        Gets the volume per amount of a phase at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns the volume per amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqgetr(ResultVariable.VM, i_ph, -1)

    @classmethod
    def get_eq_A_phs(cls):
        """EquilibriumCalculationBase.get_eq_A_phs(cls)

        Gets the amount of all phases at equilibrium.
        Returns a list of amount values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.A, i_ph, -1))
        return result

    @classmethod
    def get_eq_AC_phs(cls):
        """EquilibriumCalculationBase.get_eq_AC_phs(cls)

        Gets the activity of all phases at equilibrium.
        Returns a list of activity values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.AC, i_ph, -1))
        return result

    @classmethod
    def get_eq_MU_phs(cls):
        """EquilibriumCalculationBase.get_eq_MU_phs(cls)

        Gets the chemical potential of all phases at equilibrium.
        Returns a list of chemical potential values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.MU, i_ph, -1))
        return result

    @classmethod
    def get_eq_Cp_phs(cls):
        """EquilibriumCalculationBase.get_eq_Cp_phs(cls)

        Gets the heat capacity of all phases at equilibrium.
        Returns a list of heat capacity values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.CP, i_ph, -1))
        return result

    @classmethod
    def get_eq_H_phs(cls):
        """EquilibriumCalculationBase.get_eq_H_phs(cls)

        Gets the enthalpy of all phases at equilibrium.
        Returns a list of enthalpy values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.H, i_ph, -1))
        return result

    @classmethod
    def get_eq_S_phs(cls):
        """EquilibriumCalculationBase.get_eq_S_phs(cls)

        Gets the entropy of all phases at equilibrium.
        Returns a list of entropy values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.S, i_ph, -1))
        return result

    @classmethod
    def get_eq_G_phs(cls):
        """EquilibriumCalculationBase.get_eq_G_phs(cls)

        Gets the Gibbs energy of all phases at equilibrium.
        Returns a list of Gibbs energy values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.G, i_ph, -1))
        return result

    @classmethod
    def get_eq_V_phs(cls):
        """EquilibriumCalculationBase.get_eq_V_phs(cls)

        Gets the volume of all phases at equilibrium.
        Returns a list of volume values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.V, i_ph, -1))
        return result

    @classmethod
    def get_eq_CpM_phs(cls):
        """EquilibriumCalculationBase.get_eq_CpM_phs(cls)

        Gets the heat capacity per amount of all phases at equilibrium.
        Returns a list of heat capacity per amount values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.CPM, i_ph, -1))
        return result

    @classmethod
    def get_eq_HM_phs(cls):
        """EquilibriumCalculationBase.get_eq_HM_phs(cls)

        Gets the enthalpy per amount of all phases at equilibrium.
        Returns a list of enthalpy per amount values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.HM, i_ph, -1))
        return result

    @classmethod
    def get_eq_SM_phs(cls):
        """EquilibriumCalculationBase.get_eq_SM_phs(cls)

        Gets the entropy per amount of all phases at equilibrium.
        Returns a list of entropy per amount values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.SM, i_ph, -1))
        return result

    @classmethod
    def get_eq_GM_phs(cls):
        """EquilibriumCalculationBase.get_eq_GM_phs(cls)

        Gets the Gibbs energy per amount of all phases at equilibrium.
        Returns a list of Gibbs energy per amount values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.GM, i_ph, -1))
        return result

    @classmethod
    def get_eq_VM_phs(cls):
        """EquilibriumCalculationBase.get_eq_VM_phs(cls)

        Gets the volume per amount of all phases at equilibrium.
        Returns a list of volume per amount values (float), in phase order.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            result.append(eqxb.tqgetr(ResultVariable.VM, i_ph, -1))
        return result

    # -- results of the phase constituents --------------------------------------


    @classmethod
    def get_eq_A_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_A_pc(cls, ph, pc)

        Gets the amount of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.A, i_ph, i_pc)

    @classmethod
    def get_eq_IA_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_IA_pc(cls, ph, pc)

        Gets the incoming amount of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the incoming amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.IA, i_ph, i_pc)

    @classmethod
    def get_eq_AC_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_AC_pc(cls, ph, pc)

        Gets the activity of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the activity (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.AC, i_ph, i_pc)

    @classmethod
    def get_eq_MU_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_MU_pc(cls, ph, pc)

        Gets the chemical potential of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the chemical potential (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.MU, i_ph, i_pc)

    @classmethod
    def get_eq_Cp_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_Cp_pc(cls, ph, pc)

        Gets the heat capacity of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the heat capacity (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.CP, i_ph, i_pc)

    @classmethod
    def get_eq_H_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_H_pc(cls, ph, pc)

        Gets the enthalpy of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the enthalpy (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.H, i_ph, i_pc)

    @classmethod
    def get_eq_S_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_S_pc(cls, ph, pc)

        Gets the entropy of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the entropy (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.S, i_ph, i_pc)

    @classmethod
    def get_eq_G_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_G_pc(cls, ph, pc)

        Gets the Gibbs energy of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the Gibbs energy (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.G, i_ph, i_pc)

    @classmethod
    def get_eq_V_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_V_pc(cls, ph, pc)

        Gets the volume of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the volume (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.V, i_ph, i_pc)

    @classmethod
    def get_eq_CpM_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_CpM_pc(cls, ph, pc)

        Gets the heat capacity per amount of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the heat capacity per amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.CPM, i_ph, i_pc)

    @classmethod
    def get_eq_HM_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_HM_pc(cls, ph, pc)

        Gets the enthalpy per amount of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the enthalpy per amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.HM, i_ph, i_pc)

    @classmethod
    def get_eq_SM_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_SM_pc(cls, ph, pc)

        Gets the entropy per amount of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the entropy per amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.SM, i_ph, i_pc)

    @classmethod
    def get_eq_GM_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_GM_pc(cls, ph, pc)

        Gets the Gibbs energy per amount of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the Gibbs energy per amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.GM, i_ph, i_pc)

    @classmethod
    def get_eq_VM_pc(cls, ph, pc):
        """EquilibriumCalculationBase.get_eq_VM_pc(cls, ph, pc)

        Gets the volume per amount of a phase constituent at equilibrium.
        ph: phase name or zero-based index (str or int).
        pc: phase constituent name or zero-based index (str or int).
        Returns the volume per amount (float).
        """
        i_ph = phs_cache[ph]["index"]
        i_pc = phs_cache[ph]["pcs"][pc]["index"]
        return eqxb.tqgetr(ResultVariable.VM, i_ph, i_pc)

    @classmethod
    def get_eq_A_pcs(cls):
        """EquilibriumCalculationBase.get_eq_A_pcs(cls)

        Gets the amount of all phase constituents at equilibrium.
        Returns a list of amount values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.A)

    @classmethod
    def get_eq_IA_pcs(cls):
        """EquilibriumCalculationBase.get_eq_IA_pcs(cls)

        Gets the incoming amount of all phase constituents at equilibrium.
        Returns a list of incoming amount values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.IA)

    @classmethod
    def get_eq_AC_pcs(cls):
        """EquilibriumCalculationBase.get_eq_AC_pcs(cls)

        Gets the activity of all phase constituents at equilibrium.
        Returns a list of activity values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.AC)

    @classmethod
    def get_eq_MU_pcs(cls):
        """EquilibriumCalculationBase.get_eq_MU_pcs(cls)

        Gets the chemical potential of all phase constituents at equilibrium.
        Returns a list of chemical potential values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.MU)

    @classmethod
    def get_eq_Cp_pcs(cls):
        """EquilibriumCalculationBase.get_eq_Cp_pcs(cls)

        Gets the heat capacity of all phase constituents at equilibrium.
        Returns a list of heat capacity values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.CP)

    @classmethod
    def get_eq_H_pcs(cls):
        """EquilibriumCalculationBase.get_eq_H_pcs(cls)

        Gets the enthalpy of all phase constituents at equilibrium.
        Returns a list of enthalpy values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.H)

    @classmethod
    def get_eq_S_pcs(cls):
        """EquilibriumCalculationBase.get_eq_S_pcs(cls)

        Gets the entropy of all phase constituents at equilibrium.
        Returns a list of entropy values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.S)

    @classmethod
    def get_eq_G_pcs(cls):
        """EquilibriumCalculationBase.get_eq_G_pcs(cls)

        Gets the Gibbs energy of all phase constituents at equilibrium.
        Returns a list of Gibbs energy values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.G)

    @classmethod
    def get_eq_V_pcs(cls):
        """EquilibriumCalculationBase.get_eq_V_pcs(cls)

        Gets the volume of all phase constituents at equilibrium.
        Returns a list of volume values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.V)

    @classmethod
    def get_eq_CpM_pcs(cls):
        """EquilibriumCalculationBase.get_eq_CpM_pcs(cls)

        Gets the heat capacity per amount of all phase constituents at equilibrium.
        Returns a list of heat capacity per amount values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.CPM)

    @classmethod
    def get_eq_HM_pcs(cls):
        """EquilibriumCalculationBase.get_eq_HM_pcs(cls)

        Gets the enthalpy per amount of all phase constituents at equilibrium.
        Returns a list of enthalpy per amount values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.HM)

    @classmethod
    def get_eq_SM_pcs(cls):
        """EquilibriumCalculationBase.get_eq_SM_pcs(cls)

        Gets the entropy per amount of all phase constituents at equilibrium.
        Returns a list of entropy per amount values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.SM)

    @classmethod
    def get_eq_GM_pcs(cls):
        """EquilibriumCalculationBase.get_eq_GM_pcs(cls)

        Gets the Gibbs energy per amount of all phase constituents at equilibrium.
        Returns a list of Gibbs energy per amount values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.GM)

    @classmethod
    def get_eq_VM_pcs(cls):
        """EquilibriumCalculationBase.get_eq_VM_pcs(cls)

        Gets the volume per amount of all phase constituents at equilibrium.
        Returns a list of volume per amount values (float), phase by phase and
        constituent by constituent.
        """
        return _all_pcs_results(ResultVariable.VM)

    @classmethod
    def get_eq_A_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_A_pcs_in_ph(cls, ph)

        Gets the amount of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of amount values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.A, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_IA_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_IA_pcs_in_ph(cls, ph)

        Gets the incoming amount of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of incoming amount values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.IA, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_AC_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_AC_pcs_in_ph(cls, ph)

        Gets the activity of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of activity values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.AC, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_MU_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_MU_pcs_in_ph(cls, ph)

        Gets the chemical potential of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of chemical potential values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.MU, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_Cp_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_Cp_pcs_in_ph(cls, ph)

        Gets the heat capacity of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of heat capacity values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.CP, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_H_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_H_pcs_in_ph(cls, ph)

        Gets the enthalpy of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of enthalpy values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.H, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_S_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_S_pcs_in_ph(cls, ph)

        Gets the entropy of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of entropy values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.S, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_G_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_G_pcs_in_ph(cls, ph)

        Gets the Gibbs energy of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of Gibbs energy values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.G, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_V_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_V_pcs_in_ph(cls, ph)

        Gets the volume of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of volume values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.V, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_CpM_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_CpM_pcs_in_ph(cls, ph)

        Gets the heat capacity per amount of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of heat capacity per amount values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.CPM, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_HM_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_HM_pcs_in_ph(cls, ph)

        Gets the enthalpy per amount of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of enthalpy per amount values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.HM, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_SM_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_SM_pcs_in_ph(cls, ph)

        Gets the entropy per amount of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of entropy per amount values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.SM, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_GM_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_GM_pcs_in_ph(cls, ph)

        Gets the Gibbs energy per amount of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of Gibbs energy per amount values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.GM, i_ph, i_pc))
        return result

    @classmethod
    def get_eq_VM_pcs_in_ph(cls, ph):
        """EquilibriumCalculationBase.get_eq_VM_pcs_in_ph(cls, ph)

        Gets the volume per amount of all phase constituents of the specified phase
        at equilibrium.
        ph: phase name or zero-based index (str or int).
        Returns a list of volume per amount values (float), in constituent order.
        """
        i_ph = phs_cache[ph]["index"]
        result = []
        for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
            result.append(eqxb.tqgetr(ResultVariable.VM, i_ph, i_pc))
        return result

    # -- listing capture -------------------------------------------------------

    @classmethod
    def _list_to_file(cls):
        """EquilibriumCalculationBase._list_to_file(cls)

        Points the engine's LIST unit at a new temporary file. Returns the
        file's path and the former LIST unit number.
        """
        old_list_number = eqxb.tqgio(IoOption.LIST)
        if old_list_number != LIST_STDOUT_NUMBER:
            eqxb.tqclos(old_list_number)
        eqxb.tqcio(IoOption.LIST, LIST_FILE_NUMBER)
        f = NamedTemporaryFile(delete=False)
        file_name = f.name
        f.close()
        eqxb.tqopen(file_name, LIST_FILE_NUMBER)
        return file_name, old_list_number

    @classmethod
    def _list_back(cls, file_name, old_list_number):
        """EquilibriumCalculationBase._list_back(cls, file_name, old_list_number)

        Closes the temporary listing file, points LIST at its former unit again
        and returns the listing as a string.
        """
        eqxb.tqclos(LIST_FILE_NUMBER)
        with open(file_name, "r") as f:
            list_string = f.read()
        eqxb.tqcio(IoOption.LIST, old_list_number)
        return list_string

    @classmethod
    def get_str_inputs(cls):
        """EquilibriumCalculationBase.get_str_inputs(cls)

        Returns the engine's current settings listing as a string.
        """
        file_name, old_list_number = cls._list_to_file()
        eqxb.tqshow()
        return cls._list_back(file_name, old_list_number)


# ---------------------------------------------------------------------------
# Result-object tree: members of EquilibriumCalculationBase bound after its body

# The 103 element symbols (H to Lr) that count towards the amount of the system.
valid_elements = (
    "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As "
    "Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu "
    "Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np "
    "Pu Am Cm Bk Cf Es Fm Md No Lr").split()

# The ten further properties of a present phase or constituent, in reading order.
_FURTHER_PROPERTIES = (("Cp", ResultVariable.CP), ("H", ResultVariable.H), ("S", ResultVariable.S),
                       ("G", ResultVariable.G), ("V", ResultVariable.V),
                       ("CpM", ResultVariable.CPM), ("HM", ResultVariable.HM),
                       ("SM", ResultVariable.SM), ("GM", ResultVariable.GM),
                       ("VM", ResultVariable.VM))

# The system values of a result object, in reading order.
_SYSTEM_VALUES = (("P", ResultVariable.P), ("T", ResultVariable.T), ("A", ResultVariable.A),
                  ("CpM", ResultVariable.CPM), ("HM", ResultVariable.HM),
                  ("SM", ResultVariable.SM), ("GM", ResultVariable.GM),
                  ("VM", ResultVariable.VM))

# The extensive values of the whole system, in reading order.
_EXTENSIVE_VALUES = (("Cp", ResultVariable.CP), ("H", ResultVariable.H), ("S", ResultVariable.S),
                     ("G", ResultVariable.G), ("V", ResultVariable.V))


def _ecb_get_result_ph_pcs(cls, int i_ph, double A_ph):
    """EquilibriumCalculationBase._get_result_ph_pcs(cls, int i_ph, double A_ph)

    Returns the constituents of phase i_ph as PhaseConstituentState records
    by name. The phase amount is read from the engine; A_ph is not used.
    """
    result = {}
    A_ph = eqxb.tqgetr(ResultVariable.A, i_ph, -1)
    for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
        name = phs_cache[i_ph]["pcs"][i_pc]["name"]
        pc = PhaseConstituentState(i_pc, name, eqxb.tqgspc(i_ph, i_pc))
        result[name] = pc
        pc.A = eqxb.tqgetr(ResultVariable.A, i_ph, i_pc)
        pc.AC = eqxb.tqgetr(ResultVariable.AC, i_ph, i_pc)
        pc.MU = eqxb.tqgetr(ResultVariable.MU, i_ph, i_pc)
        if pc.A > 0.0:
            pc.X = pc.A / A_ph
            for attribute, variable in _FURTHER_PROPERTIES:
                setattr(pc, attribute, eqxb.tqgetr(variable, i_ph, i_pc))
    return result


def _ecb_get_result_ph_scs(cls, int i_ph, double A_ph):
    """EquilibriumCalculationBase._get_result_ph_scs(cls, int i_ph, double A_ph)

    Returns the system components within phase i_ph as SystemComponentState
    records by name; amounts and fractions only when A_ph is above 0.
    """
    result = {}
    for i_sc in range(scs_cache["count"]):
        name = scs_cache[i_sc]["name"]
        sc = SystemComponentState(i_sc, name)
        result[name] = sc
        if A_ph > 0.0:
            try:
                sc.A = eqxb.tqgetr(ResultVariable.AP, i_ph, i_sc)
            except EquilixError:
                pass
            try:
                sc.X = eqxb.tqgetr(ResultVariable.XP, i_ph, i_sc)
            except EquilixError:
                pass
        else:
            sc.A = 0.0
    return result


def _ecb_get_result_phs(cls):
    """EquilibriumCalculationBase._get_result_phs(cls)

    Returns every phase of the system as a PhaseState record by name, with
    its system components and constituents.
    """
    result = {}
    A_sys = eqxb.tqgetr(ResultVariable.A)
    for i_ph in range(phs_cache["count"]):
        A = eqxb.tqgetr(ResultVariable.A, i_ph)
        ph = PhaseState(i_ph, phs_cache[i_ph]["name"], eqxb.tqgsp(i_ph))
        ph.A = A
        ph.AC = eqxb.tqgetr(ResultVariable.AC, i_ph)
        ph.MU = eqxb.tqgetr(ResultVariable.MU, i_ph)
        if A > 0.0:
            ph.X = A / A_sys
            for attribute, variable in _FURTHER_PROPERTIES:
                setattr(ph, attribute, eqxb.tqgetr(variable, i_ph))
        ph.scs.update(cls._get_result_ph_scs(i_ph, A))
        ph.pcs.update(cls._get_result_ph_pcs(i_ph, A))
        result[ph.name] = ph
    return result


def _ecb_get_result_scs(cls):
    """EquilibriumCalculationBase._get_result_scs(cls)

    Returns every system component as a SystemComponentState record by name,
    with its amount, fraction, activity and chemical potential (NaN where not
    available). Fractions are relative to the amount of the element components.
    """
    result = {}
    count = scs_cache["count"]
    A_sys = 0.0
    for i in range(count):
        if scs_cache[i]["name"] in valid_elements:
            A_sys += eqxb.tqgetr(ResultVariable.A, -1, i)
    for i in range(count):
        A = eqxb.tqgetr(ResultVariable.A, -1, i)
        X = A / A_sys if A_sys > 0.0 else float("nan")
        if A == 0.0:
            AC = float("nan")
            MU = float("nan")
        else:
            try:
                AC = eqxb.tqgetr(ResultVariable.AC, -1, i)
            except EquilixError:
                AC = float("nan")
            try:
                MU = eqxb.tqgetr(ResultVariable.MU, -1, i)
            except EquilixError:
                MU = float("nan")
        name = scs_cache[i]["name"]
        sc = SystemComponentState(i, name)
        result[name] = sc
        sc.A = A
        sc.X = X
        sc.AC = AC
        sc.MU = MU
    return result


def _ecb_get_result_object(cls, result_type=EquilibriumCalculationResult, error=False):
    """EquilibriumCalculationBase.get_result_object(cls, result_type=EquilibriumCalculationResult, bool error=False)

    Returns the results of the last calculation as a result object (by
    default an EquilibriumCalculationResult); with error true, the error being
    handled in place of the engine's results.
    """
    t_start = None if cls.t_start is None else time.localtime(cls.t_start)
    t_end = None if cls.t_end is None else time.localtime(cls.t_end)
    result = result_type(units=Units.get(), ts_md5=ThermochemicalSystem.current_file_md5,
                         t_start=t_start, t_end=t_end, dt=cls.dt)
    if error:
        result.error = get_error_info_dict()
    else:
        for attribute, variable in _SYSTEM_VALUES:
            setattr(result, attribute, eqxb.tqgetr(variable))
        result.scs.update(cls._get_result_scs())
        result.phs.update(cls._get_result_phs())
    result.str_inputs = cls.get_str_inputs()
    return result


def _bind_class_methods(klass, functions):
    """Binds module-level functions as class methods of klass, in order."""
    for name, function in functions:
        function.__name__ = name
        function.__qualname__ = klass.__name__ + "." + name
        setattr(klass, name, classmethod(function))


_bind_class_methods(EquilibriumCalculationBase, (
    ("_get_result_ph_pcs", _ecb_get_result_ph_pcs),
    ("_get_result_ph_scs", _ecb_get_result_ph_scs),
    ("_get_result_phs", _ecb_get_result_phs),
    ("_get_result_scs", _ecb_get_result_scs),
    ("get_result_object", _ecb_get_result_object)))


def _capture(cls, call, *args):
    """One engine call inside the capture of the LIST unit; prints the table."""
    file_name, old_list_number = cls._list_to_file()
    call(*args)
    print(cls._list_back(file_name, old_list_number))


def _ph_lookup(ph):
    """The 0-based phase index for a condition or target setter."""
    try:
        return phs_cache[ph]["index"]
    except KeyError:
        raise EquilixPyError("Phase '%s' does not exist." % format(ph))


def _pc_lookup(ph, pc):
    """The 0-based constituent index within its phase for a condition or target setter."""
    try:
        return phs_cache[ph]["pcs"][pc]["index"]
    except KeyError:
        raise EquilixPyError("Phase constituent '%s' of phase '%s' does not exist."
                             % (format(pc), format(ph)))


def _sc_lookup(sc):
    """The 0-based system-component index for a condition or target setter."""
    try:
        return scs_cache[sc]["index"]
    except KeyError:
        raise EquilixPyError("System component '%s' does not exist." % format(sc))


class AbsoluteEquilibriumCalculationBase(EquilibriumCalculationBase):
    """Calculations whose matter is given as incoming amounts of system
    components and phase constituents."""

    @classmethod
    def _set_eq_condition_sc(cls, variable, sc, double value):
        """AbsoluteEquilibriumCalculationBase._set_eq_condition_sc(cls, variable, sc, double value)

        Sets a condition on a system component. Returns the condition number.
        """
        if type(variable) is not ConditionVariable:
            raise TypeError("Invalid variable type. ConditionVariable expected.")
        i_sc = _sc_lookup(sc)
        return eqxb.tqsetc(variable, -1, i_sc, value)

    @classmethod
    def set_IA_sc(cls, sc, double value):
        """AbsoluteEquilibriumCalculationBase.set_IA_sc(cls, sc, double value)

        Sets the incoming amount of a system component (current amount unit).
        :param sc: system component name or index (str or int)
        Returns the condition number.
        """
        return cls._set_eq_condition_sc(ConditionVariable.IA, sc, value)

    @classmethod
    def set_IA_cfs(cls, list cfs, list values):
        """AbsoluteEquilibriumCalculationBase.set_IA_cfs(cls, list cfs, list values)

        Sets the incoming amounts of all system components from chemical
        formulas and their amounts (moles of formula units in the amount unit
        mol, else masses). Returns the condition numbers, one per component.
        """
        set_scs = {name: 0 for name in ThermochemicalSystem.get_name_scs()}
        n_scs = len(set_scs)
        cond_numbers = [0] * n_scs
        for cf, cf_value in zip(cfs, values):
            co = ChemicalFormulaIncomingAmountState(cf, cf_value)
            if cf_value == 0.0:
                continue
            n_co_sc = len(co.scs_A)
            factors = [1.0] * n_co_sc
            if Units.get_A_unit() is not AmountUnit.mol:
                total_mm = 0.0
                for sc, sc_A in co.scs_A.items():
                    total_mm += (scs_cache[sc]["mm_g"] * sc_A) / cf_value
                for no, (sc, sc_A) in enumerate(co.scs_A.items()):
                    factors[no] = scs_cache[sc]["mm_g"] / total_mm
            for no, (sc, sc_A) in enumerate(co.scs_A.items()):
                set_scs[sc] += sc_A * factors[no]
        for no, (sc, val) in enumerate(set_scs.items()):
            cond_numbers[no] = cls._set_eq_condition_sc(ConditionVariable.IA, sc, val)
        return cond_numbers

    @classmethod
    def set_eq_AC_sc(cls, sc, double value):
        """AbsoluteEquilibriumCalculationBase.set_eq_AC_sc(cls, sc, double value)

        Sets the activity of a system component (the engine refuses it).
        """
        return cls._set_eq_condition_sc(ConditionVariable.AC, sc, value)

    @classmethod
    def _set_eq_condition_pc(cls, variable, ph, pc, value):
        """AbsoluteEquilibriumCalculationBase._set_eq_condition_pc(cls, variable, ph, pc, value)

        Sets a condition on a phase constituent. Returns the condition number.
        """
        if type(variable) is not ConditionVariable:
            raise TypeError("Invalid variable type. ConditionVariable expected.")
        i_ph = _ph_lookup(ph)
        i_pc = _pc_lookup(ph, pc)
        return eqxb.tqsetc(variable, i_ph, i_pc, value)

    @classmethod
    def set_IA_pc(cls, ph, pc, double value):
        """AbsoluteEquilibriumCalculationBase.set_IA_pc(cls, ph, pc, double value)

        Sets the incoming amount of a phase constituent (current amount unit).
        Returns the condition number.
        """
        return cls._set_eq_condition_pc(ConditionVariable.IA, ph, pc, value)

    @classmethod
    def set_eq_AC_pc(cls, ph, pc, double value):
        """AbsoluteEquilibriumCalculationBase.set_eq_AC_pc(cls, ph, pc, double value)

        Sets the activity of a phase constituent. Returns the condition number.
        """
        return cls._set_eq_condition_pc(ConditionVariable.AC, ph, pc, value)

    @classmethod
    def set_eq_MU_pc(cls, ph, pc, double value):
        """AbsoluteEquilibriumCalculationBase.set_eq_MU_pc(cls, ph, pc, double value)

        Sets the chemical potential of a phase constituent. Returns the
        condition number.
        """
        return cls._set_eq_condition_pc(ConditionVariable.MU, ph, pc, value)

    @classmethod
    def _get_result_IAs(cls):
        """AbsoluteEquilibriumCalculationBase._get_result_IAs(cls)

        Returns the positive incoming amounts: constituents first, then system
        components.
        """
        result = []
        for i_ph in range(phs_cache["count"]):
            name_ph = phs_cache[i_ph]["name"]
            for i_pc in range(phs_cache[i_ph]["pcs"]["count"]):
                A = eqxb.tqgetr(ResultVariable.IA, i_ph, i_pc)
                if A > 0.0:
                    result.append(PhaseConstituentIncomingAmountState(
                        name_ph, phs_cache[i_ph]["pcs"][i_pc]["name"], A))
        for i_sc in range(scs_cache["count"]):
            name = scs_cache[i_sc]["name"]
            A = eqxb.tqgetr(ResultVariable.IA, -1, i_sc)
            if A > 0.0:
                result.append(SystemComponentIncomingAmountState(name, A))
        return result

    @classmethod
    def get_result_object(cls, result_type=EquilibriumCalculationResult, error=False):
        """AbsoluteEquilibriumCalculationBase.get_result_object(cls, result_type=EquilibriumCalculationResult, bool error=False)

        Returns the result object of the last calculation with the system's
        extensive values and incoming amounts.
        """
        result = super(AbsoluteEquilibriumCalculationBase, cls).get_result_object(
            result_type=result_type, error=bool(error))
        if error:
            return result
        for attribute, variable in _EXTENSIVE_VALUES:
            setattr(result, attribute, eqxb.tqgetr(variable))
        result.IAs.extend(cls._get_result_IAs())
        return result


_RENAMED = ("This function is renamed to `%s`. `%s` will be removed in a future version.")


class EquilibriumCalculation(AbsoluteEquilibriumCalculationBase):
    """Single equilibria and target searches over pressure, volume,
    temperature or incoming amounts."""

    @classmethod
    def set_tg_formation_of_ph(cls, ph):
        """EquilibriumCalculation.set_tg_formation_of_ph(cls, ph)

        FutureWarning: This function is renamed to `set_target_formation_of_ph`.
        `set_tg_formation_of_ph` will be removed in a future version.

        Set the target as formation of the specified phase.

        :param ph: phase name or index (str or int)
        """
        warnings.warn(_RENAMED % ("set_target_formation_of_ph", "set_tg_formation_of_ph"),
                      DeprecationWarning)
        cls.set_target_formation_of_ph(ph)

    @classmethod
    def set_tg_precipitation_from_ph(cls, ph):
        """EquilibriumCalculation.set_tg_precipitation_from_ph(cls, ph)

        FutureWarning: This function is renamed to `set_target_precipitation_from_ph`.
        `set_tg_precipitation_from_ph` will be removed in a future version.

        Set the target as precipitation from the specified phase.

        :param ph: phase name or index (str or int)
        """
        warnings.warn(_RENAMED % ("set_target_precipitation_from_ph",
                                  "set_tg_precipitation_from_ph"), DeprecationWarning)
        cls.set_target_precipitation_from_ph(ph)

    @classmethod
    def set_tg_AC_pc(cls, ph, pc, double value):
        """EquilibriumCalculation.set_tg_AC_pc(cls, ph, pc, double value)

        FutureWarning: This function is renamed to `set_target_AC_pc`.
        `set_tg_AC_pc` will be removed in a future version.

        Set the target as the activity of the specified phase constituent.

        :param ph: phase name or index (str or int)
        :param pc: phase constituent name or index (str or int)
        :param value: activity value (float)
        """
        warnings.warn(_RENAMED % ("set_target_AC_pc", "set_tg_AC_pc"), DeprecationWarning)
        cls.set_target_AC_pc(ph, pc, float(value))

    @classmethod
    def set_tg_XT_pc(cls, ph, pc, double value):
        """EquilibriumCalculation.set_tg_XT_pc(cls, ph, pc, double value)

        FutureWarning: This function is renamed to `set_target_XT_pc`.
        `set_tg_XT_pc` will be removed in a future version.

        Set the target as the mole fraction of the specified phase constituent.

        :param ph: phase name or index (str or int)
        :param pc: phase consituent name or index (str or int)
        :param value: mole fraction value (float)
        """
        warnings.warn(_RENAMED % ("set_target_XT_pc", "set_tg_XT_pc"), DeprecationWarning)
        cls.set_target_XT_pc(ph, pc, float(value))

    @classmethod
    def set_tg_XT_sc_in_ph(cls, sc, ph, double value):
        """EquilibriumCalculation.set_tg_XT_sc_in_ph(cls, sc, ph, double value)

        FutureWarning: This function is renamed to `set_target_XT_sc_in_ph`.
        `set_tg_XT_sc_in_ph` will be removed in a future version.

        Set the target as the mole fraction of the specified system component in
        the specified phase.

        :param sc: system component name or index (str or int)
        :param ph: phase name or index (str or int)
        :param value: mole fraction value (float)
        """
        warnings.warn(_RENAMED % ("set_target_XT_sc_in_ph", "set_tg_XT_sc_in_ph"),
                      DeprecationWarning)
        cls.set_target_XT_sc_in_ph(sc, ph, float(value))

    @classmethod
    def set_target_formation_of_ph(cls, ph):
        """EquilibriumCalculation.set_target_formation_of_ph(cls, ph)

        Set the target as formation of the specified phase.

        :param ph: phase name or index (str or int)
        """
        i_ph = _ph_lookup(ph)
        eqxb.tqsetc(ConditionVariable.A, i_ph, -1, 0.0)

    @classmethod
    def set_target_precipitation_from_ph(cls, ph):
        """EquilibriumCalculation.set_target_precipitation_from_ph(cls, ph)

        Set the target as precipitation from the specified phase.

        :param ph: phase name or index (str or int)
        """
        i_ph = _ph_lookup(ph)
        eqxb.tqsetc(ConditionVariable.A, i_ph, -1, -1.0)

    @classmethod
    def set_target_AC_pc(cls, ph, pc, double value):
        """EquilibriumCalculation.set_target_AC_pc(cls, ph, pc, double value)

        Set the target as the activity of the specified phase constituent.

        :param ph: phase name or index (str or int)
        :param pc: phase constituent name or index (str or int)
        :param value: activity value (float)
        """
        i_ph = _ph_lookup(ph)
        i_pc = _pc_lookup(ph, pc)
        eqxb.tqsetc(ConditionVariable.AT, i_ph, i_pc, float(value))

    @classmethod
    def set_target_XT_pc(cls, ph, pc, double value):
        """EquilibriumCalculation.set_target_XT_pc(cls, ph, pc, double value)

        Set the target as the mole fraction of the specified phase constituent.

        :param ph: phase name or index (str or int)
        :param pc: phase consituent name or index (str or int)
        :param value: mole fraction value (float)
        """
        i_ph = _ph_lookup(ph)
        i_pc = _pc_lookup(ph, pc)
        eqxb.tqsetc(ConditionVariable.XT, i_ph, i_pc, float(value))

    @classmethod
    def set_target_XT_sc_in_ph(cls, sc, ph, double value):
        """EquilibriumCalculation.set_target_XT_sc_in_ph(cls, sc, ph, double value)

        Set the target as the mole fraction of the specified system component in
        the specified phase.

        :param sc: system component name or index (str or int)
        :param ph: phase name or index (str or int)
        :param value: mole fraction value (float)
        """
        i_sc = _sc_lookup(sc)
        i_ph = _ph_lookup(ph)
        eqxb.tqsetc(ConditionVariable.XPT, i_ph, i_sc, float(value))

    @classmethod
    def calculate_eq(cls, print_results=False, estimate=False, return_result=False, **kwargs):
        """EquilibriumCalculation.calculate_eq(cls, print_results=False, estimate=False, return_result=False, **kwargs)

        Calculates the equilibrium without a target. With estimate, starts from
        the previous result; with print_results, prints the result table; with
        return_result, returns get_result_object(**kwargs).
        """
        cls._start_calc()
        values = [0.0, 0.0]
        if print_results:
            _capture(cls, eqxb.tqcenl if estimate else eqxb.tqcel,
                     TargetVariable.NoTarget, -1, -1, values)
        elif estimate:
            eqxb.tqcen(TargetVariable.NoTarget, -1, -1, values)
        else:
            eqxb.tqce(TargetVariable.NoTarget, -1, -1, values)
        cls._end_calc()
        if return_result:
            return cls.get_result_object(**dict(kwargs))
        return None

    @classmethod
    def _calculate_eq(cls, variable, double guess, int print_results):
        """EquilibriumCalculation._calculate_eq(cls, variable, double guess, int print_results)

        Searches the pressure, volume or temperature at which the target holds,
        starting from guess. Returns the value found.
        """
        if type(variable) is not TargetVariable:
            raise TypeError("Invalid variable type. TargetVariable expected.")
        if print_results:
            _capture(cls, eqxb.tqcel, variable, -1, -1, [guess, 0.0])
        else:
            eqxb.tqce(variable, -1, -1, [guess, 0.0])
        return eqxb.tqgetr(ResultVariable[variable.name], -1, -1)

    @classmethod
    def calculate_eq_P(cls, P_guess, print_results=False):
        """EquilibriumCalculation.calculate_eq_P(cls, P_guess, print_results=False)

        Searches the pressure at which the target holds. Returns the pressure.
        """
        cls._start_calc()
        result = cls._calculate_eq(TargetVariable.P, P_guess, print_results)
        cls._end_calc()
        return result

    @classmethod
    def calculate_eq_V(cls, V_guess, print_results=False):
        """EquilibriumCalculation.calculate_eq_V(cls, V_guess, print_results=False)

        Searches the volume at which the target holds. Returns the volume.
        """
        cls._start_calc()
        result = cls._calculate_eq(TargetVariable.V, V_guess, print_results)
        cls._end_calc()
        return result

    @classmethod
    def calculate_eq_T(cls, T_guess, print_results=False):
        """EquilibriumCalculation.calculate_eq_T(cls, T_guess, print_results=False)

        Searches the temperature at which the target holds. Returns the
        temperature.
        """
        cls._start_calc()
        result = cls._calculate_eq(TargetVariable.T, T_guess, print_results)
        cls._end_calc()
        return result

    @classmethod
    def calculate_eq_IA(cls, list IA_ranges not None, print_results=False):
        """EquilibriumCalculation.calculate_eq_IA(cls, list IA_ranges, print_results=False)

        Searches the incoming amounts of phase constituents, each range
        (ph, pc, IA_min, IA_max), at which the target holds. Returns a list of
        (ph, pc, IA) tuples.
        """
        cls._start_calc()
        for i, ia_range in enumerate(IA_ranges):
            ph, pc, IA_min, IA_max = ia_range
            i_ph = phs_cache[ph]["index"]
            i_pc = phs_cache[ph]["pcs"][pc]["index"]
            interval = [IA_min, IA_max]
            if i < len(IA_ranges) - 1:
                eqxb.tqce(TargetVariable.IA0, i_ph, i_pc, interval)
            elif print_results:
                _capture(cls, eqxb.tqcel, TargetVariable.IA, i_ph, i_pc, interval)
            else:
                eqxb.tqce(TargetVariable.IA, i_ph, i_pc, interval)
        result = []
        for ia_range in IA_ranges:
            ph, pc, IA_min, IA_max = ia_range
            i_ph = phs_cache[ph]["index"]
            i_pc = phs_cache[ph]["pcs"][pc]["index"]
            result.append((ph, pc, eqxb.tqgetr(ResultVariable.IA, i_ph, i_pc)))
        cls._end_calc()
        return result


class PhaseMapCalculation(AbsoluteEquilibriumCalculationBase):

    IA_range = namedtuple("IA_range", ["ph", "pc", "start", "end"])

    @classmethod
    def _calculate_ph_txs(cls, var_first, var_next, double val_min, double val_max,
                          print_results):
        """PhaseMapCalculation._calculate_ph_txs(cls, var_first, var_next, double val_min, double val_max, print_results)

        Walks the temperature or pressure from val_min to val_max. Returns the
        result objects in walk order.
        """
        if type(var_first) is not PhaseMapVariable:
            raise TypeError("Invalid var_first type. PhaseMapVariable expected.")
        if type(var_next) is not PhaseMapVariable:
            raise TypeError("Invalid var_next type. PhaseMapVariable expected.")
        call = eqxb.tqmapl if print_results else eqxb.tqmap
        result = []
        interval = [val_min, val_max]
        call(var_first, -1, -1, interval)
        result.append(cls.get_result_object())
        icont = call(var_next, -1, -1, interval)
        upper_result = cls.get_result_object()
        while icont:
            icont = call(var_next, -1, -1, interval)
            result.append(cls.get_result_object())
        result.append(upper_result)
        return result

    @classmethod
    def calculate_ph_txs_T(cls, double T_min, double T_max, print_results=False):
        """PhaseMapCalculation.calculate_ph_txs_T(cls, double T_min, double T_max, print_results=False)

        Finds the phase transitions between two temperatures. Returns the
        result objects sorted by temperature.
        """
        cls._start_calc()
        result = cls._calculate_ph_txs(PhaseMapVariable.TF, PhaseMapVariable.TN, T_min, T_max,
                                       bool(print_results))
        result.sort(key=lambda r: r.T)
        cls._end_calc()
        return result

    @classmethod
    def calculate_ph_txs_P(cls, double P_min, double P_max, print_results=False):
        """PhaseMapCalculation.calculate_ph_txs_P(cls, double P_min, double P_max, print_results=False)

        Finds the phase transitions between two pressures. Returns the result
        objects sorted by pressure.
        """
        cls._start_calc()
        result = cls._calculate_ph_txs(PhaseMapVariable.PF, PhaseMapVariable.PN, P_min, P_max,
                                       bool(print_results))
        result.sort(key=lambda r: r.P)
        cls._end_calc()
        return result

    @classmethod
    def calculate_ph_txs_IA(cls, list IA_ranges not None, print_results=False):
        """PhaseMapCalculation.calculate_ph_txs_IA(cls, list IA_ranges, print_results=False)

        Finds the phase transitions over the incoming amounts of phase
        constituents (IA_range records). Returns the result objects in walk
        order.
        """
        cls._start_calc()
        call = eqxb.tqmapl if print_results else eqxb.tqmap
        result = []
        for i, ia_range in enumerate(IA_ranges):
            pc_key = ia_range.pc
            if pc_key is None or pc_key == "":
                pc_key = ia_range.ph
            ph_entry = phs_cache[ia_range.ph]
            i_ph = ph_entry["index"]
            i_pc = ph_entry["pcs"][pc_key]["index"]
            if i < len(IA_ranges) - 1:
                call(PhaseMapVariable.IA0, i_ph, i_pc, [ia_range.start, ia_range.end])
            else:
                call(PhaseMapVariable.IAF, i_ph, i_pc, [ia_range.start, ia_range.end])
                result.append(cls.get_result_object())
        icont = eqxb.tqmap(PhaseMapVariable.IAN, -1, -1, [0.0, 1.0])
        upper_result = cls.get_result_object()
        n = 0
        while icont:
            if n > 100:
                raise EquilixPyError(ErrorStrings.ERROR_PHASE_TRANSITION_LIMIT_EXCEEDED)
            icont = call(PhaseMapVariable.IAN, -1, -1, [0.0, 1.0])
            result.append(cls.get_result_object())
            n += 1
        result.append(upper_result)
        cls._end_calc()
        return result


_TOTAL_WARNING = ("This function will always give the system %s. The previous behavior, the "
                  "difference in %s, can be accessed using `%s`.")


def _stream_total(what, difference, getter, variable):
    """The system's total value of an extensive property with streams defined."""
    warnings.warn(_TOTAL_WARNING % (what, difference, getter), DeprecationWarning)
    return eqxb.tqgetr(variable, -1, -1) * eqxb.tqgetr(ResultVariable.A, -1, -1)


class StreamCalculation(EquilibriumCalculationBase):
    """Equilibria of named streams; extensive properties are reported as the
    change from the streams to the equilibrium state."""

    result_type = StreamCalculationResult
    streams = {}

    @classmethod
    def get_eq_V(cls):
        """StreamCalculation.get_eq_V(cls)

        Returns the system volume at equilibrium."""
        return _stream_total("volume", "volume", "get_eq_dV", ResultVariable.VM)

    @classmethod
    def get_eq_dV(cls):
        """StreamCalculation.get_eq_dV(cls)

        Returns the change of volume from the streams to equilibrium."""
        return eqxb.tqgetr(ResultVariable.V, -1, -1)

    @classmethod
    def get_eq_G(cls):
        """StreamCalculation.get_eq_G(cls)

        Returns the system's total Gibbs energy at equilibrium."""
        return _stream_total("total gibbs energy", "gibbs energy", "get_eq_dG", ResultVariable.GM)

    @classmethod
    def get_eq_dG(cls):
        """StreamCalculation.get_eq_dG(cls)

        Returns the change of Gibbs energy from the streams to equilibrium."""
        return eqxb.tqgetr(ResultVariable.G, -1, -1)

    @classmethod
    def get_eq_S(cls):
        """StreamCalculation.get_eq_S(cls)

        Returns the system's total entropy at equilibrium."""
        return _stream_total("total entropy", "entropy", "get_eq_dS", ResultVariable.SM)

    @classmethod
    def get_eq_dS(cls):
        """StreamCalculation.get_eq_dS(cls)

        Returns the change of entropy from the streams to equilibrium."""
        return eqxb.tqgetr(ResultVariable.S, -1, -1)

    @classmethod
    def get_eq_H(cls):
        """StreamCalculation.get_eq_H(cls)

        Returns the system's total enthalpy at equilibrium."""
        return _stream_total("total enthalpy", "enthalpy", "get_eq_dH", ResultVariable.HM)

    @classmethod
    def get_eq_dH(cls):
        """StreamCalculation.get_eq_dH(cls)

        Returns the change of enthalpy from the streams to equilibrium."""
        return eqxb.tqgetr(ResultVariable.H, -1, -1)

    @classmethod
    def get_eq_Cp(cls):
        """StreamCalculation.get_eq_Cp(cls)

        Returns the system's total heat capacity at equilibrium."""
        return _stream_total("total heat capacity", "heat capacity", "get_eq_dCp",
                             ResultVariable.CPM)

    @classmethod
    def get_eq_dCp(cls):
        """StreamCalculation.get_eq_dCp(cls)

        Returns the change of heat capacity from the streams to equilibrium."""
        return eqxb.tqgetr(ResultVariable.CP, -1, -1)

    @classmethod
    def create_st(cls, str name, double T, double P):
        """StreamCalculation.create_st(cls, str name, double T, double P)

        Defines a stream (or sets the temperature and pressure of an existing
        one) and records it in streams.
        """
        eqxb.tqsttp(name, T, P)
        cls.streams[name] = StreamState(name, T, P, Units.get())

    @classmethod
    def remove_st(cls, str st):
        """StreamCalculation.remove_st(cls, str st)

        Removes a stream."""
        eqxb.tqstrm(st)
        del cls.streams[st]

    @classmethod
    def remove_sts(cls):
        """StreamCalculation.remove_sts(cls)

        Removes all streams."""
        eqxb.tqstrm("")
        cls.streams.clear()

    @classmethod
    def _set_eq_condition_sys(cls, variable, double value):
        """StreamCalculation._set_eq_condition_sys(cls, variable, double value)

        Sets a system-level condition of the stream calculation."""
        if type(variable) is not ConditionVariable:
            raise TypeError("Invalid variable type. ConditionVariable expected.")
        return eqxb.tqstec(variable, -1, value)

    @classmethod
    def _set_eq_condition_ph(cls, variable, ph, double value):
        """StreamCalculation._set_eq_condition_ph(cls, variable, ph, double value)

        Sets a phase-level condition of the stream calculation."""
        if type(variable) is not ConditionVariable:
            raise TypeError("Invalid variable type. ConditionVariable expected.")
        i_ph = phs_cache[ph]["index"]
        return eqxb.tqstec(variable, i_ph, value)

    @classmethod
    def set_IA_pc(cls, name, ph, pc, double value):
        """StreamCalculation.set_IA_pc(cls, name, ph, pc, double value)

        Sets the amount of a phase constituent in a stream ("-" or "" as pc for
        a pure phase)."""
        if pc == "-" or pc == "":
            pc = ph
        ph_entry = phs_cache[ph]
        i_ph = ph_entry["index"]
        pc_entry = ph_entry["pcs"][pc]
        i_pc = pc_entry["index"]
        eqxb.tqstca(name, i_ph, i_pc, value)
        name_ph = ph_entry["name"]
        name_pc = pc_entry["name"]
        record = cls.streams[name]
        for entry in record.A_pcs:
            if entry.ph == name_ph and entry.pc == name_pc:
                entry._A = value
                return
        record.A_pcs.append(PhaseConstituentIncomingAmountState(name_ph, name_pc, value))

    @classmethod
    def set_st(cls, stream, name=None, double A=-1.0):
        """StreamCalculation.set_st(cls, stream, name=None, double A=-1.0)

        Defines a stream from a StreamState record, its amounts scaled to the
        total A unless A is -1."""
        if name is None:
            name = stream.name
        multiplier = 1.0 if A == -1.0 else A / stream.A
        cls.create_st(name, stream.T, stream.P)
        for pc in stream.A_pcs:
            amount = pc.A * multiplier
            cls.set_IA_pc(name, pc.ph, pc.pc, amount)

    @classmethod
    def _set_target_ph(cls, ph, double value):
        """StreamCalculation._set_target_ph(cls, ph, double value)

        Sets a phase target of the stream calculation."""
        i_ph = phs_cache[ph]["index"]
        eqxb.tqstec(ConditionVariable.A, i_ph, value)

    @classmethod
    def set_tg_formation_of_ph(cls, ph):
        """StreamCalculation.set_tg_formation_of_ph(cls, ph)

        FutureWarning: This function is renamed to `set_target_formation_of_ph`.
        `set_tg_formation_of_ph` will be removed in a future version.

        Set the target as formation of the specified phase.

        :param ph: phase name or index (str or int)
        """
        warnings.warn(_RENAMED % ("set_target_formation_of_ph", "set_tg_formation_of_ph"),
                      DeprecationWarning)
        return cls.set_target_formation_of_ph(ph)

    @classmethod
    def set_tg_precipitation_from_ph(cls, ph):
        """StreamCalculation.set_tg_precipitation_from_ph(cls, ph)

        FutureWarning: This function is renamed to `set_target_precipitation_from_ph`.
        `set_tg_precipitation_from_ph` will be removed in a future version.

        Set the target as precipitation from the specified phase.

        :param ph: phase name or index (str or int)
        """
        warnings.warn(_RENAMED % ("set_target_precipitation_from_ph",
                                  "set_tg_precipitation_from_ph"), DeprecationWarning)
        return cls.set_target_precipitation_from_ph(ph)

    @classmethod
    def set_target_formation_of_ph(cls, ph):
        """StreamCalculation.set_target_formation_of_ph(cls, ph)

        Set the target as formation of the specified phase.

        :param ph: phase name or index (str or int)
        """
        return cls._set_target_ph(ph, 0.0)

    @classmethod
    def set_target_precipitation_from_ph(cls, ph):
        """StreamCalculation.set_target_precipitation_from_ph(cls, ph)

        Set the target as precipitation from the specified phase.

        :param ph: phase name or index (str or int)
        """
        return cls._set_target_ph(ph, -1.0)

    @classmethod
    def calculate_eq(cls, print_results=False, estimate=False, return_result=False, **kwargs):
        """StreamCalculation.calculate_eq(cls, print_results=False, estimate=False, return_result=False, **kwargs)

        Calculates the equilibrium of the streams without a target; see
        EquilibriumCalculation.calculate_eq.
        """
        cls._start_calc()
        values = [0.0, 0.0]
        if print_results:
            _capture(cls, eqxb.tqcenl if estimate else eqxb.tqcel,
                     TargetVariable.NoTarget, -1, -1, values)
        elif estimate:
            eqxb.tqcen(TargetVariable.NoTarget, -1, -1, values)
        else:
            eqxb.tqce(TargetVariable.NoTarget, -1, -1, values)
        cls._end_calc()
        if return_result:
            return cls.get_result_object(**dict(kwargs))
        return None

    @classmethod
    def _calculate_eq(cls, variable, double guess, int print_results):
        """StreamCalculation._calculate_eq(cls, variable, double guess, int print_results)

        Searches the pressure, volume or temperature at which the target holds.
        Returns the value found.
        """
        if type(variable) is not TargetVariable:
            raise TypeError("Invalid variable type. TargetVariable expected.")
        if print_results:
            _capture(cls, eqxb.tqcel, variable, -1, -1, [guess, 0.0])
        else:
            eqxb.tqce(variable, -1, -1, [guess, 0.0])
        return eqxb.tqgetr(ResultVariable[variable.name], -1, -1)

    @classmethod
    def calculate_eq_P(cls, P_guess, print_results=False):
        """StreamCalculation.calculate_eq_P(cls, P_guess, print_results=False)

        Searches the pressure at which the target holds."""
        cls._start_calc()
        EquilibriumCalculation._calculate_eq(TargetVariable.P, P_guess, print_results)
        cls._end_calc()

    @classmethod
    def calculate_eq_V(cls, V_guess, print_results=False):
        """StreamCalculation.calculate_eq_V(cls, V_guess, print_results=False)

        Searches the volume at which the target holds."""
        cls._start_calc()
        EquilibriumCalculation._calculate_eq(TargetVariable.V, V_guess, print_results)
        cls._end_calc()

    @classmethod
    def calculate_eq_T(cls, T_guess, print_results=False):
        """StreamCalculation.calculate_eq_T(cls, T_guess, print_results=False)

        Searches the temperature at which the target holds."""
        cls._start_calc()
        EquilibriumCalculation._calculate_eq(TargetVariable.T, T_guess, print_results)
        cls._end_calc()

    @classmethod
    def calculate_eq_IA(cls, list IA_ranges not None, print_results=False):
        """StreamCalculation.calculate_eq_IA(cls, list IA_ranges, print_results=False)

        Searches the incoming amounts of phase constituents, each range
        (ph, pc, IA_min, IA_max), at which the target holds."""
        cls._start_calc()
        for i, ia_range in enumerate(IA_ranges):
            ph, pc, IA_min, IA_max = ia_range
            i_ph = phs_cache[ph]["index"]
            i_pc = phs_cache[ph]["pcs"][pc]["index"]
            interval = [IA_min, IA_max]
            variable = TargetVariable.IA0 if i < len(IA_ranges) - 1 else TargetVariable.IA
            if print_results:
                _capture(cls, eqxb.tqcel, variable, i_ph, i_pc, interval)
            else:
                eqxb.tqce(variable, i_ph, i_pc, interval)
        cls._end_calc()

    @classmethod
    def get_st_Cp(cls, str name):
        """StreamCalculation.get_st_Cp(cls, str name)

        Returns the heat capacity of a stream."""
        return eqxb.tqstxp(name, StreamVariable.CP)

    @classmethod
    def get_st_H(cls, str name):
        """StreamCalculation.get_st_H(cls, str name)

        Returns the enthalpy of a stream."""
        return eqxb.tqstxp(name, StreamVariable.H)

    @classmethod
    def get_st_S(cls, str name):
        """StreamCalculation.get_st_S(cls, str name)

        Returns the entropy of a stream."""
        return eqxb.tqstxp(name, StreamVariable.S)

    @classmethod
    def get_st_G(cls, str name):
        """StreamCalculation.get_st_G(cls, str name)

        Returns the Gibbs energy of a stream."""
        return eqxb.tqstxp(name, StreamVariable.G)

    @classmethod
    def get_st_V(cls, str name):
        """StreamCalculation.get_st_V(cls, str name)

        Returns the volume of a stream."""
        return eqxb.tqstxp(name, StreamVariable.V)

    @classmethod
    def get_result_object(cls, stream_extensive_properties=False, error=False):
        """StreamCalculation.get_result_object(cls, stream_extensive_properties=False, error=False)

        Returns the result object of the last stream calculation with the
        system's totals, the changes from the streams and the stream records.
        """
        result = super(StreamCalculation, cls).get_result_object(
            result_type=StreamCalculationResult, error=bool(error))
        if not error:
            result.Cp = result.CpM * result.A
            result.H = result.HM * result.A
            result.S = result.SM * result.A
            result.G = result.GM * result.A
            result.V = result.VM * result.A
            result.dCp = eqxb.tqgetr(ResultVariable.CP)
            result.dH = eqxb.tqgetr(ResultVariable.H)
            result.dS = eqxb.tqgetr(ResultVariable.S)
            result.dG = eqxb.tqgetr(ResultVariable.G)
            result.dV = eqxb.tqgetr(ResultVariable.V)
            if stream_extensive_properties:
                for s in cls.streams.values():
                    s.Cp = cls.get_st_Cp(s.name)
                    s.H = cls.get_st_H(s.name)
                    s.S = cls.get_st_S(s.name)
                    s.G = cls.get_st_G(s.name)
                    s.V = cls.get_st_V(s.name)
        result.streams.update(cls.streams)
        return result

    @classmethod
    def stream_reaction_result(cls, streams, T=800.0, P=1.0):
        """StreamCalculation.stream_reaction_result(cls, streams, T=800.0, P=1.0)

        Reacts the given StreamState records at temperature T and pressure P
        and returns the result object."""
        cls.remove_eq_conditions_all()
        cls.set_eq_P(P)
        cls.set_eq_T(T)
        for stream in streams:
            cls.set_st(stream, stream.name)
        cls.calculate_eq()
        return cls.get_result_object()
