# Part of equilix.friendly, included by friendly.pyx: EquilibriumCalculationBase
# with its result-object tree.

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
        file's path and the former LIST unit number. The file belongs to the
        capture: _list_back, which must follow, reads it and removes it. When
        this method fails, LIST is back on its former unit and no file is left.
        """
        old_list_number = eqxb.tqgio(IoOption.LIST)
        if old_list_number != LIST_STDOUT_NUMBER:
            eqxb.tqclos(old_list_number)
        eqxb.tqcio(IoOption.LIST, LIST_FILE_NUMBER)
        file_name = None
        try:
            f = NamedTemporaryFile(delete=False)
            file_name = f.name
            f.close()
            eqxb.tqopen(file_name, LIST_FILE_NUMBER)
        except BaseException:
            eqxb.tqcio(IoOption.LIST, old_list_number)
            _remove_listing_file(file_name)
            raise
        return file_name, old_list_number

    @classmethod
    def _list_back(cls, file_name, old_list_number):
        """EquilibriumCalculationBase._list_back(cls, file_name, old_list_number)

        Closes the temporary listing file, points LIST at its former unit again
        and returns the listing as a string. The file is removed, also when
        reading it fails.
        """
        eqxb.tqclos(LIST_FILE_NUMBER)
        try:
            with open(file_name, "r") as f:
                list_string = f.read()
        finally:
            eqxb.tqcio(IoOption.LIST, old_list_number)
            _remove_listing_file(file_name)
        return list_string

    @classmethod
    def get_str_inputs(cls):
        """EquilibriumCalculationBase.get_str_inputs(cls)

        Returns the engine's current settings listing as a string.
        """
        return _capture_text(cls, eqxb.tqshow)


def _remove_listing_file(file_name):
    """Removes a capture file; one that is already gone is no error."""
    if file_name is not None:
        try:
            Path(file_name).unlink()
        except FileNotFoundError:
            pass


def _capture_text(cls, call, *args):
    """One engine call inside the capture of the LIST unit; returns the
    listing. When the call fails, LIST is restored and the capture file
    removed before the error passes on."""
    file_name, old_list_number = cls._list_to_file()
    try:
        call(*args)
    except BaseException:
        try:
            eqxb.tqclos(LIST_FILE_NUMBER)
        finally:
            eqxb.tqcio(IoOption.LIST, old_list_number)
            _remove_listing_file(file_name)
        raise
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


# The result-tree members are written here, beside the tables they read
# (_SYSTEM_VALUES, _FURTHER_PROPERTIES, valid_elements), rather than in the
# class body. Bound as class methods they are members like any other: every
# calculation class inherits them and a subclass may redefine one (the phase
# level looks its helpers up on cls). Their names are set to what a member of
# the class would have, so help(), repr() and tracebacks show
# EquilibriumCalculationBase.get_result_object and not _ecb_get_result_object.
_bind_class_methods(EquilibriumCalculationBase, (
    ("_get_result_ph_pcs", _ecb_get_result_ph_pcs),
    ("_get_result_ph_scs", _ecb_get_result_ph_scs),
    ("_get_result_phs", _ecb_get_result_phs),
    ("_get_result_scs", _ecb_get_result_scs),
    ("get_result_object", _ecb_get_result_object)))


def _capture(cls, call, *args):
    """One engine call inside the capture of the LIST unit; prints the table."""
    print(_capture_text(cls, call, *args))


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
