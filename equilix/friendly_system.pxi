# Part of equilix.friendly, included by friendly.pyx: Info, Units and
# ThermochemicalSystem.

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
