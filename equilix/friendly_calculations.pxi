# Part of equilix.friendly, included by friendly.pyx: the calculation classes
# (AbsoluteEquilibriumCalculationBase, EquilibriumCalculation,
# PhaseMapCalculation, StreamCalculation).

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

        Returns the positive incoming amounts of the last calculation:
        constituents first, then system components. A system component's
        record holds all the matter that came in as that component, so an
        amount given for a constituent appears again, split into its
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
    # Equilibria of named streams; extensive properties are reported as the
    # change from the streams to the equilibrium state. The class carries no
    # documentation string, as PhaseMapCalculation.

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
