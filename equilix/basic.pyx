# cython: language_level=3, autotestdict=False
"""Low-level binding of the equilix engine.

One function for each engine routine that a Python caller needs, named like
the routine in lower case. Indices are zero-based, option arguments are
enumeration members of equilix.core, and engine errors are raised as
EquilixError(code, text). While enable_logging() is in force every call is
written to "calls.log" in the working directory.
"""

import logging

# The call transcript stays off until enable_logging() is called.
logging.disable(logging.CRITICAL)

# Every transcript line is guarded by one of the two tests below, so that a
# call made while logging is disabled neither formats its lines nor enters the
# logging functions. They read the same switch that logging.disable() sets.
cdef object _log_manager = logging.root.manager


cdef inline bint _log_debug():
    return _log_manager.disable < 10     # logging.DEBUG


cdef inline bint _log_warning():
    return _log_manager.disable < 30     # logging.WARNING

from pathlib import Path
import os

from .core import (EquilixError, Status, SolutionModel, ConfigurationOption, IoOption, Quantity,
                   PressureUnit, VolumeUnit, TemperatureUnit, EnergyUnit, AmountUnit,
                   ConditionVariable, TargetVariable, PhaseMapVariable, ResultVariable,
                   PhaseConstituentVariable, StreamVariable, PhaseConstituentData,
                   InteractionVariable, LimitVariable, FunctionData, FunctionSumVariable)

from libc.stdint cimport int32_t, int64_t, INT32_MAX
from libc.string cimport strlen, memset


cdef extern from "thermocore.h":
    void TQAHS(int32_t* ERR)
    void TQERR(char* MESSAGES, int64_t MESSAGES_len, int32_t* ERR)
    void TQCPRT(int32_t* ERR)
    void TQVERS(int32_t* VERSION, int32_t* ERR)
    void TQCONF(const char* OPTION, int64_t OPTION_len, int32_t* VALUEA, int32_t* VALUEB,
                int32_t* VALUEC, int32_t* ERR)
    void TQSIZE(int32_t* NA, int32_t* NB, int32_t* NC, int32_t* ND, int32_t* NE, int32_t* NF,
                int32_t* NG, int32_t* NH, int32_t* NI, int32_t* NJ, int32_t* NK, int32_t* ERR)
    void TQUSED(int32_t* NA, int32_t* NB, int32_t* NC, int32_t* ND, int32_t* NE, int32_t* NF,
                int32_t* NG, int32_t* NH, int32_t* NI, int32_t* NJ, int32_t* NK, int32_t* ERR)
    void TQGIO(const char* OPTION, int64_t OPTION_len, int32_t* VALUE, int32_t* ERR)
    void TQCIO(const char* OPTION, int64_t OPTION_len, int32_t* VALUE, int32_t* ERR)
    void TQOPEN(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR)
    void TQCLOS(int32_t* UNIT, int32_t* ERR)
    void TQWSTR(const char* OPTION, int64_t OPTION_len, const char* TEXT, int64_t TEXT_len,
                int32_t* ERR)
    void TQOPNA(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR)
    void TQRFIL(int32_t* ERR)
    void TQOPNT(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR)
    void TQRCST(int32_t* ERR)
    void TQGTRH(int32_t* VER, char* NWP, int64_t NWP_len, int32_t* VNW, int32_t* DTC, char* REM,
                int64_t REM_len, int32_t* ERR)
    void TQGSU(const char* OPTION, int64_t OPTION_len, char* UNIT, int64_t UNIT_len, int32_t* ERR)
    void TQCSU(const char* OPTION, int64_t OPTION_len, const char* UNIT, int64_t UNIT_len,
               int32_t* ERR)
    void TQMODL(int32_t* PH, char* MODEL, int64_t MODEL_len, int32_t* ERR)
    void TQINP(const char* NAME, int64_t NAME_len, int32_t* PH, int32_t* ERR)
    void TQGNP(int32_t* PH, char* NAME, int64_t NAME_len, int32_t* ERR)
    void TQNOP(int32_t* N, int32_t* ERR)
    void TQINPC(const char* NAME, int64_t NAME_len, int32_t* PH, int32_t* PC, int32_t* ERR)
    void TQGNPC(int32_t* PH, int32_t* PC, char* NAME, int64_t NAME_len, int32_t* ERR)
    void TQPCIS(int32_t* PH, int32_t* PC, int32_t* FLAG, int32_t* ERR)
    void TQNOPC(int32_t* PH, int32_t* N, int32_t* ERR)
    void TQSTPC(int32_t* PH, int32_t* PC, double* STOI, double* WMASS, int32_t* ERR)
    void TQCHAR(int32_t* PH, int32_t* PC, double* CHARGE, int32_t* ERR)
    void TQINSC(const char* NAME, int64_t NAME_len, int32_t* INDEXS, int32_t* ERR)
    void TQGNSC(int32_t* INDEXS, char* NAME, int64_t NAME_len, int32_t* ERR)
    void TQCNSC(int32_t* INDEXS, const char* NAME, int64_t NAME_len, int32_t* ERR)
    void TQNOSC(int32_t* N, int32_t* ERR)
    void TQSTSC(int32_t* INDEXS, double* STOI, double* WMASS, int32_t* ERR)
    void TQINLC(const char* NAME, int64_t NAME_len, int32_t* PH, int32_t* SL, int32_t* LC,
                int32_t* ERR)
    void TQGNLC(int32_t* PH, int32_t* SL, int32_t* LC, char* NAME, int64_t NAME_len, int32_t* ERR)
    void TQNOSL(int32_t* PH, int32_t* NSL, int32_t* ERR)
    void TQNOLC(int32_t* PH, int32_t* SL, int32_t* N, int32_t* ERR)
    void TQGSP(int32_t* PH, char* STATUS, int64_t STATUS_len, int32_t* ERR)
    void TQCSP(int32_t* PH, const char* STATUS, int64_t STATUS_len, int32_t* ERR)
    void TQGSPC(int32_t* PH, int32_t* PC, char* STATUS, int64_t STATUS_len, int32_t* ERR)
    void TQCSPC(int32_t* PH, int32_t* PC, const char* STATUS, int64_t STATUS_len, int32_t* ERR)
    void TQMAP(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS,
               int32_t* ICONT, int32_t* ERR)
    void TQMAPL(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS,
                int32_t* ICONT, int32_t* ERR)
    void TQCLIM(const char* OPTION, int64_t OPTION_len, double* VAL, int32_t* ERR)
    void TQSHOW(int32_t* ERR)
    void TQGDAT(int32_t* INDEXP, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len,
                int32_t* INDEXR, int32_t* NVALV, double* VALS, int32_t* ERR)
    void TQCDAT(int32_t* I1, int32_t* I2, int32_t* I3, int32_t* I4, int32_t* I5, double* VAL,
                int32_t* ERR)
    void TQWASC(const char* FILE, int64_t FILE_len, int32_t* ERR)
    void TQNEXC(int32_t* INDEXP, int32_t* NEXC, int32_t* ERR)
    void TQEKTM(int32_t* INDEXP, int32_t* INDEXE, int32_t* INDEXN, int32_t* INDEXT,
                int32_t* INDEXA, int32_t* ERR)
    void TQNFCT(int32_t* NFUNC, int32_t* ERR)
    void TQIFCT(int32_t* INDEXF, char* NAME, int64_t NAME_len, int32_t* LGTFCT, int32_t* ERR)
    void TQEFCT(int32_t* INDEXF, int32_t* NOEXPR, int32_t* ERR)
    void TQGFCT(int32_t* INDEXF, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len,
                int32_t* INDEXR, int32_t* NOVALS, double* VALUES, int32_t* ERR)
    void TQCFCT(int32_t* INDEXF, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len,
                int32_t* INDEXR, int32_t* INDEXX, double* VALUE, int32_t* ERR)
    void TQGSUM(int32_t* INDEXP, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len,
                int32_t* NOVALS, double* VALS, char* CHRFCT, int64_t CHRFCT_len, int32_t* ERR)
    void TQCSUM(int32_t* INDEXP, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len,
                int32_t* NVAL, double* VALUE, int32_t* ERR)
    void TQNPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* NPAR, int32_t* ERR)
    void TQLPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* NOPAR,
                char* CHRPAR, int64_t CHRPAR_len, int32_t* LGTPAR, int32_t* ERR)
    void TQGPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* INDEXX,
                int32_t* NOEXPR, int32_t* NVALA, double* VALA, int32_t* ERR)
    void TQSETC(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC,
                double* VAL, int32_t* NUMCON, int32_t* ERR)
    void TQREMC(int32_t* NUMCON, int32_t* ERR)
    void TQSTTP(const char* IDENTS, int64_t IDENTS_len, double* VALS, int32_t* ERR)
    void TQSTCA(const char* IDENTS, int64_t IDENTS_len, int32_t* INDEXP, int32_t* INDEXC,
                double* VAL, int32_t* ERR)
    void TQSTEC(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, double* VAL,
                int32_t* ERR)
    void TQSTRM(const char* IDENTS, int64_t IDENTS_len, int32_t* ERR)
    void TQCE(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC,
              double* VALS, int32_t* ERR)
    void TQCEL(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC,
               double* VALS, int32_t* ERR)
    void TQCEN(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC,
               double* VALS, int32_t* ERR)
    void TQCENL(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC,
                double* VALS, int32_t* ERR)
    void TQGETR(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXX,
                double* VALS, int32_t* ERR)
    void TQGDPC(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC,
                double* VALUE, int32_t* ERR)
    void TQSTXP(const char* IDENTS, int64_t IDENTS_len, const char* OPTION, int64_t OPTION_len,
                double* VAL, int32_t* ERR)
    void TQGTLC(int32_t* INDEXP, int32_t* INDEXS, int32_t* INDEXC, double* VALUE, int32_t* ERR)
    void TQBOND(int32_t* INDEXP, int32_t* I1, int32_t* I2, int32_t* I3, int32_t* I4,
                double* VALUE, int32_t* ERR)


cdef enum:
    # Width of the buffers for names, statuses, unit and model names.
    NAME_WIDTH = 28
    # Width of one message line as TQERR delivers it, and the part of it kept.
    MESSAGE_WIDTH = 80
    MESSAGE_KEPT = 77
    # Stoichiometry buffer: one value per system component (at most 70).
    STOICHIOMETRY_WIDTH = 72


# ---------------------------------------------------------------------------
# Module-internal helpers (not attributes of the module)

cdef str tounicode(const char* text):
    """The bytes up to the first zero byte, decoded as UTF-8 (strict)."""
    cdef size_t n = strlen(text)
    if n == 0:
        return ""
    return text[:n].decode("utf-8", "strict")


cdef void trim_buffer(char* buf, int width) noexcept:
    """Terminate an output buffer at width-1 and turn its trailing blanks into zeros."""
    cdef int j
    buf[width - 1] = 0
    j = width - 2
    while j >= 0 and buf[j] == b' ':
        buf[j] = 0
        j -= 1


cdef int32_t tqerr_c(char msg[3][MESSAGE_WIDTH]) noexcept:
    """Fetch the engine's three message lines, each cut to 77 characters
    without trailing blanks; returns the error code of TQERR."""
    cdef int32_t error = 0
    cdef int i
    TQERR(&msg[0][0], MESSAGE_WIDTH, &error)
    for i in range(3):
        trim_buffer(msg[i], MESSAGE_KEPT + 1)
    return error


cdef object get_error_message(int32_t error, object sep=" "):
    """The engine's current message, its three lines stripped and joined by
    sep; None when error is 0."""
    cdef char msg[3][MESSAGE_WIDTH]
    if error == 0:
        return None
    tqerr_c(msg)
    if _log_debug(): logging.debug("tqerr(&msg, &error)")
    line1 = tounicode(msg[0]).strip()
    line2 = tounicode(msg[1]).strip()
    line3 = tounicode(msg[2]).strip()
    sep_text = format(sep)
    return line1 + sep_text + line2 + sep_text + line3


cdef bytes ascii_bytes(str text):
    """Encode a text for the engine; None fails with TypeError."""
    if text is None:
        raise TypeError("expected str, got NoneType")
    return text.encode("ascii")


cdef int32_t shifted(int index) except? -1:
    """A zero-based index as the engine counts it (one-based)."""
    if index == INT32_MAX:
        raise OverflowError("value too large to convert to int")
    return index + 1


cdef list stoichiometry_list(const double* values, object count):
    """The first count values of a stoichiometry buffer as floats; the count
    is bounded by the buffer."""
    cdef int32_t n = count
    if n > STOICHIOMETRY_WIDTH:
        n = STOICHIOMETRY_WIDTH
    return [float(values[i]) for i in range(n)]


# ---------------------------------------------------------------------------
# Call transcript

def enable_logging():
    """enable_logging()

    Set the Equilix calls to be output including returns to 'calls.log'

    Every following call of a function of this module is appended to the file
    "calls.log" in the current working directory until disable_logging() is
    called.
    """
    logging.basicConfig(format="%(message)s", filename="calls.log", encoding="utf-8",
                        level=logging.DEBUG, force=True)
    logging.disable(logging.NOTSET)


def disable_logging():
    """disable_logging()

    Turn off logging of Equilix calls to 'calls.log'
    """
    logging.disable(logging.CRITICAL)


# ---------------------------------------------------------------------------
# Initialisation, version, configuration and sizes

def tqini():
    """tqini()

    Use this method to initialise Equilix.

    It must be called before any other routine of the library, and whenever
    the complete set of default values and units is to be reinstated and a
    data-file read. Afterwards the engine writes its messages to no unit; they
    are read back through the exceptions of this module.
    """
    cdef int32_t error = 0
    cdef int32_t zero = 0
    cdef bytes opt = b"ERROR"
    TQAHS(&error)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_debug(): logging.debug("tqini()")
    TQCIO(opt, len(opt), &zero, &error)
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqcprt():
    """tqcprt()

    Get the Equilix copyright message.

    Returns the engine's three copyright lines joined by newline characters.
    """
    cdef int32_t error = 0
    TQCPRT(&error)
    if _log_debug(): logging.debug("tqcprt(&error)")
    return get_error_message(-1, "\n")


def tqvers():
    """tqvers()

    Get the Equilix version number.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    if _log_debug(): logging.debug("int result")
    TQVERS(&result, &error)
    if _log_debug(): logging.debug("tqvers(&result, &error)")
    if _log_warning(): logging.warning("// (tqvers) result = %d " % result)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    return result


def tqconf(option, int valuea=-1, int valueb=-1, int valuec=-1):
    """tqconf(option, int valuea=-1, int valueb=-1, int valuec=-1)

    Set a configuration option.

    option: a ConfigurationOption member. For E, valuea is the zero-based
    index of the system component that carries the electron constraint; the
    default -1 selects every electron component. valueb and valuec are not
    used by the engine.
    """
    cdef int32_t error = 0
    cdef int32_t a, b, c
    cdef bytes opt
    if not isinstance(option, ConfigurationOption):
        raise TypeError("Invalid option type. ConfigurationOption expected.")
    opt = option.name.encode("ascii")
    if _log_debug(): logging.debug("char* opt")
    if option == ConfigurationOption.E:
        if valuea == INT32_MAX:
            raise OverflowError("value too large to convert to int")
        a = valuea + 1
    else:
        a = valuea
    b = valueb
    c = valuec
    TQCONF(opt, strlen(opt), &a, &b, &c, &error)
    if _log_debug(): logging.debug("tqconf(opt, %d, %d, %d, &error)" % (a, b, c))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqsize():
    """tqsize()

    Get Equilix's internal array dimensions.

    Returns the tuple (na, nb, nc, nd, ne, nf, ng, nh, ni, nj, nk): constituents,
    system components, mixture phases, excess Gibbs-energy coefficients and
    excess magnetic coefficients of a mixture phase, sublattices of a mixture
    phase, constituents of a sublattice, oxide constituents of a Gaye-Kapoor-
    Frohberg or modified quasichemical phase, Gibbs-energy/heat-capacity
    equations of a constituent and of the system, and constituents with
    P,T-dependent molar volumes.
    """
    cdef int32_t error = 0
    cdef int32_t n[11]
    memset(n, 0, sizeof(n))
    if _log_debug(): logging.debug("int a, b, c, d, e, f, g, h, i, j, k")
    TQSIZE(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &error)
    if _log_debug(): logging.debug("tqsize(&a, &b, &c, &d, &e, &f, &g, &h, &i, &j, &k, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    result = tuple([n[i] for i in range(11)])
    if _log_warning(): logging.warning("// (tqsize) a, b, c, d, e, f, g, h, i, j, k = "
                    "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d " % result)
    return result


def tqused():
    """tqused()

    Get the dimensions of the currently loaded thermochemical system.

    Returns the tuple (na, nb, nc, nd, ne, nf, ng, nh, ni, nj, nk) in the order
    of tqsize(), with the values of the loaded system.
    """
    cdef int32_t error = 0
    cdef int32_t n[11]
    memset(n, 0, sizeof(n))
    if _log_debug(): logging.debug("int a, b, c, d, e, f, g, h, i, j, k")
    TQUSED(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &error)
    if _log_debug(): logging.debug("tqused(&a, &b, &c, &d, &e, &f, &g, &h, &i, &j, &k, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    result = tuple([n[i] for i in range(11)])
    if _log_warning(): logging.warning("// (tqused) a, b, c, d, e, f, g, h, i, j, k = "
                    "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d " % result)
    return result


# ---------------------------------------------------------------------------
# I/O units and files

def tqgio(option):
    """tqgio(option)

    Gets the unit number or language selected by option.

    option: an IoOption member. FILE is the unit from which the thermodynamic
    data-file is read (10 after initialisation); ERROR the unit to which error
    messages are directed (0 after tqini()); LIST the unit to which optional
    equilibrium output lists are directed (6); PLOT the plot unit (6);
    LANGUAGE the language of the error messages: 1 English, 2 German,
    3 French, 4 Swedish, 5 Finnish.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    cdef bytes opt
    if not isinstance(option, IoOption):
        raise TypeError("Invalid option type. IoOption expected.")
    opt = option.name.encode("ascii")
    if _log_debug(): logging.debug("int result")
    if _log_debug(): logging.debug("char* opt = %s" % option.name)
    TQGIO(opt, strlen(opt), &result, &error)
    if _log_debug(): logging.debug("tqgio(opt, &result, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqgio) result = %d" % result)
    return result


def tqcio(option, int ival):
    """tqcio(option, int ival)

    Redirects input or output to another unit, or selects another language
    for the messages.

    option: an IoOption member (see tqgio); ival: the unit number, or the
    language number 1 English, 2 German, 3 French, 4 Swedish, 5 Finnish.
    Units 11 to 19 are refused.
    """
    cdef int32_t error = 0
    cdef int32_t value = ival
    cdef bytes opt
    if not isinstance(option, IoOption):
        raise TypeError("Invalid option type. IoOption expected.")
    opt = option.name.encode("ascii")
    if _log_debug(): logging.debug("char* opt = %s" % option.name)
    TQCIO(opt, strlen(opt), &value, &error)
    if _log_debug(): logging.debug("tqcio(opt, %d, &error)" % ival)
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqrfil():
    """tqrfil()

    Read a thermodynamic data-file in ASCII format.

    The file must have been opened with tqopna on the FILE unit.
    """
    cdef int32_t error = 0
    TQRFIL(&error)
    if _log_debug(): logging.debug("tqrfil(&error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqrcst():
    """tqrcst()

    Read a thermodynamic data-file in transparent format.

    The file must have been opened with tqopnt on the FILE unit.
    """
    cdef int32_t error = 0
    TQRCST(&error)
    if _log_debug(): logging.debug("tqrcst(&error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqopen(file_path, int unit):
    """tqopen(file_path, int unit)

    Open a file for reading or writing by Equilix.

    file_path: a str or path object; the file is created when it does not
    exist. unit: the unit number to connect it to.
    """
    cdef int32_t error = 0
    cdef int32_t u = unit
    path_text = str(Path(file_path))
    cdef bytes name = path_text.encode("ascii")
    TQOPEN(name, strlen(name), &u, &error)
    if _log_debug(): logging.debug("tqopen(%s, %d, &error)" % (path_text, unit))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqwstr(option, str text):
    """tqwstr(option, str text)

    Writes a character string to the unit of LIST or of ERROR.

    option: IoOption.LIST or IoOption.ERROR; text: the line to write. Nothing
    is written while that unit is 0 or below.
    """
    cdef int32_t error = 0
    cdef bytes opt
    cdef bytes c_text
    if not isinstance(option, IoOption):
        raise TypeError("Invalid option type. IoOption expected.")
    opt = option.name.encode("ascii")
    c_text = ascii_bytes(text)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("char* c_text = %s" % tounicode(c_text))
    TQWSTR(opt, strlen(opt), c_text, strlen(c_text), &error)
    if _log_debug(): logging.debug("tqwstr(opt, c_text, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqopna(file_path, int unit):
    """tqopna(file_path, int unit)

    Open an ASCII thermochemical data file for reading by Equilix.

    file_path: a str or path object of an existing file; unit: the unit
    number, normally the FILE unit (10).
    """
    cdef int32_t error = 0
    cdef int32_t u = unit
    path_text = str(Path(file_path))
    cdef bytes name = path_text.encode("ascii")
    TQOPNA(name, strlen(name), &u, &error)
    if _log_debug(): logging.debug("tqopna(%s, %d, &error)" % (path_text, unit))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqopnt(file_path, int unit):
    """tqopnt(file_path, int unit)

    Open a transparent thermochemical data file for reading by Equilix.

    file_path: a str or path object of an existing file; unit: the unit
    number, normally the FILE unit (10).
    """
    cdef int32_t error = 0
    cdef int32_t u = unit
    path_text = str(Path(file_path))
    cdef bytes name = path_text.encode("ascii")
    TQOPNT(name, strlen(name), &u, &error)
    if _log_debug(): logging.debug("tqopnt(%s, %d, &error)" % (path_text, unit))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqclos(int unit):
    """tqclos(int unit)

    Closes a file opened on a unit by tqopna, tqopnt or tqopen; the file is
    kept.
    """
    cdef int32_t error = 0
    cdef int32_t u = unit
    TQCLOS(&u, &error)
    if _log_debug(): logging.debug("tqclos(%d, &error)" % unit)
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqgtrh():
    """tqgtrh()

    Retrieves the information stored in the header of a transparent
    data-file.

    Returns the tuple (ver, nwp, vnw, dtc, rem): the version of the header
    format, the name of the program that wrote the file, that program's
    version (3 ints), the creation time stamp (year, month, day, hour, minute,
    second) and the remark.
    """
    cdef int32_t error = 0
    cdef int32_t ver = 0
    cdef char nwp[40]
    cdef char rem[80]
    cdef int32_t vnw[3]
    cdef int32_t dtc[6]
    memset(nwp, 0, sizeof(nwp))
    memset(rem, 0, sizeof(rem))
    memset(vnw, 0, sizeof(vnw))
    memset(dtc, 0, sizeof(dtc))
    TQGTRH(&ver, nwp, 40, vnw, dtc, rem, 80, &error)
    trim_buffer(nwp, 40)
    trim_buffer(rem, 80)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    return (ver, tounicode(nwp), [vnw[i] for i in range(3)], [dtc[i] for i in range(6)],
            tounicode(rem))


# ---------------------------------------------------------------------------
# System units

def tqgsu(option):
    """tqgsu(option)

    Get the unit that is currently in use for a specified quantity.

    option: a Quantity member. Returns the member of PressureUnit, VolumeUnit,
    TemperatureUnit, EnergyUnit or AmountUnit that names the unit.
    """
    cdef int32_t error = 0
    cdef char result_str[NAME_WIDTH]
    cdef bytes opt
    if not isinstance(option, Quantity):
        raise TypeError("Invalid option type. Quantity expected.")
    opt = option.name.encode("ascii")
    memset(result_str, 0, sizeof(result_str))
    if _log_debug(): logging.debug("char result_str[25]")
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    TQGSU(opt, strlen(opt), result_str, NAME_WIDTH, &error)
    trim_buffer(result_str, NAME_WIDTH)
    if _log_debug(): logging.debug("tqgsu(opt, result_str, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result_str)
    if _log_warning(): logging.warning("// (tqgsu) result = %s" % text)
    if option == Quantity.Pressure:
        return PressureUnit[text]
    if option == Quantity.Volume:
        return VolumeUnit[text]
    if option == Quantity.Temperature:
        return TemperatureUnit[text]
    if option == Quantity.Energy:
        return EnergyUnit[text]
    if option == Quantity.Amount:
        return AmountUnit[text]
    return None


def tqcsu(option, unit):
    """tqcsu(option, unit)

    Change the unit for the specified quantity.

    option: a Quantity member; unit: a member of that quantity's unit
    enumeration (PressureUnit, VolumeUnit, TemperatureUnit, EnergyUnit or
    AmountUnit).
    """
    cdef int32_t error = 0
    cdef bytes opt
    cdef bytes unt
    if not isinstance(option, Quantity):
        raise TypeError("Invalid option type. Quantity expected.")
    if option == Quantity.Pressure:
        if not isinstance(unit, PressureUnit):
            raise TypeError("Invalid unit type. PressureUnit expected")
    elif option == Quantity.Volume:
        if not isinstance(unit, VolumeUnit):
            raise TypeError("Invalid unit type. VolumeUnit expected")
    elif option == Quantity.Temperature:
        if not isinstance(unit, TemperatureUnit):
            raise TypeError("Invalid unit type. TemperatureUnit expected")
    elif option == Quantity.Energy:
        if not isinstance(unit, EnergyUnit):
            raise TypeError("Invalid unit type. EnergyUnit expected")
    elif option == Quantity.Amount:
        if not isinstance(unit, AmountUnit):
            raise TypeError("Invalid unit type. AmountUnit expected")
    opt = option.name.encode("ascii")
    unt = unit.name.encode("ascii")
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("char* unt = %s" % tounicode(unt))
    TQCSU(opt, strlen(opt), unt, strlen(unt), &error)
    if _log_debug(): logging.debug("tqcsu(opt, unt, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))


# ---------------------------------------------------------------------------
# System components

def tqinsc(str name):
    """tqinsc(str name)

    Get the zero-based index number of the specified system component.

    name: the system-component name, which may be abbreviated as long as it
    designates one component. Returns the zero-based index of the component.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    cdef bytes c_name = ascii_bytes(name)
    if _log_debug(): logging.debug("int result")
    if _log_debug(): logging.debug("char* chr_name = %s" % name)
    TQINSC(c_name, strlen(c_name), &result, &error)
    if _log_debug(): logging.debug("tqinsc(chr_name, &result, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqinsc) result = %d" % result)
    return result - 1


def tqgnsc(int indexs):
    """tqgnsc(int indexs)

    Get the name of the specified system component.

    indexs: the zero-based index of the system component. Returns its name.
    """
    cdef int32_t error = 0
    cdef int32_t sc = shifted(indexs)
    cdef char result[NAME_WIDTH]
    memset(result, 0, sizeof(result))
    if _log_debug(): logging.debug("char result[25]")
    TQGNSC(&sc, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    if _log_debug(): logging.debug("tqgnsc(%d, result, &error)" % sc)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    if _log_warning(): logging.warning("// (tqgnsc) result = %s" % text)
    return text


def tqcnsc(int indexs, str name):
    """tqcnsc(int indexs, str name)

    Change the name of the specified system component.

    indexs: the zero-based index of the system component; name: its new name
    (the engine keeps the first 25 characters). The name holds until the
    next data-file load.
    """
    cdef int32_t error = 0
    cdef bytes c_name = ascii_bytes(name)
    cdef int32_t sc = shifted(indexs)
    if _log_debug(): logging.debug("char* chr_name = %s" % tounicode(c_name))
    TQCNSC(&sc, c_name, strlen(c_name), &error)
    if _log_debug(): logging.debug("tqcnsc(%d, chr_name, &error)" % sc)
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqnosc():
    """tqnosc()

    Get the total number of system components.

    System-component indices run from 0 to this number less one.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    if _log_debug(): logging.debug("int result")
    TQNOSC(&result, &error)
    if _log_debug(): logging.debug("tqnosc(&result, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqnosc) result = %d" % result)
    return result


def tqstsc(int indexs):
    """tqstsc(int indexs)

    Get the stoichiometry and molecular mass of a system component.

    indexs: the zero-based index of the system component. Returns the tuple
    (stoi, wmass): the amounts of the system components in one mole of it, in
    system-component order, and the mass of one mole of it in the current
    amount unit (1.0 while the unit is mol).
    """
    cdef int32_t error = 0
    cdef int32_t sc = shifted(indexs)
    cdef double mm = 0.0
    cdef double stoich_array[STOICHIOMETRY_WIDTH]
    memset(stoich_array, 0, sizeof(stoich_array))
    if _log_debug(): logging.debug("int count_sc")
    if _log_debug(): logging.debug("double mm")
    if _log_debug(): logging.debug("double stoich_array[72]")
    TQSTSC(&sc, stoich_array, &mm, &error)
    if _log_debug(): logging.debug("tqstsc(%d, stoich_array, &mm, &error)" % sc)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    stoi = stoichiometry_list(stoich_array, tqnosc())
    if _log_warning(): logging.warning("// (tqstsc) stoich = %s" % ", ".join([str(x) for x in stoi]))
    if _log_warning(): logging.warning("// (tqstsc) mm = %f" % mm)
    return (stoi, mm)


# ---------------------------------------------------------------------------
# Phases

def tqinp(str name):
    """tqinp(str name)

    Get the zero-based index number of a specified phase.

    name: the phase name, which may be abbreviated as long as it designates
    one phase. Returns the zero-based index of the phase.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    cdef bytes c_name = ascii_bytes(name)
    if _log_debug(): logging.debug("int result")
    if _log_debug(): logging.debug("char* chr_name = %s" % name)
    TQINP(c_name, strlen(c_name), &result, &error)
    if _log_debug(): logging.debug("tqinp(chr_name, &result, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqinp) result = %d" % result)
    return result - 1


def tqgnp(int indexp):
    """tqgnp(int indexp)

    Get the name of a specified phase.

    indexp: the zero-based index of the phase. Returns the phase name.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef char result[NAME_WIDTH]
    memset(result, 0, sizeof(result))
    if _log_debug(): logging.debug("char result[25]")
    TQGNP(&ph, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    if _log_debug(): logging.debug("tqgnp(%d, result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    if _log_warning(): logging.warning("// (tqgnp) result = %s" % text)
    return text


def tqmodl(int indexp):
    """tqmodl(int indexp)

    Get the solution model name for the specified phase

    indexp: the zero-based index of the phase. Returns the SolutionModel
    member of the phase: PURE for a stoichiometric phase, otherwise the model
    code, followed by M when the phase has magnetic terms.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef char result[NAME_WIDTH]
    memset(result, 0, sizeof(result))
    if _log_debug(): logging.debug("char result[25]")
    TQMODL(&ph, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    if _log_debug(): logging.debug("tqmodl(%d, result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    if _log_warning(): logging.warning("// (tqmodl) result = %s" % text)
    return SolutionModel[text]


def tqnop():
    """tqnop()

    Get the total number of phases.

    Phase indices run from 0 to this number less one.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    if _log_debug(): logging.debug("int result")
    TQNOP(&result, &error)
    if _log_debug(): logging.debug("tqnop(&result, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqnop) result = %d" % result)
    return result


# ---------------------------------------------------------------------------
# Phase constituents

def tqinpc(str name, int indexp):
    """tqinpc(str name, int indexp)

    Get the zero-based index number of the specified phase constituent.

    name: the constituent name, which may be abbreviated as long as it
    designates one constituent of the phase; indexp: the zero-based index of
    the phase. Returns the zero-based index of the constituent in the phase.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    cdef bytes c_name = ascii_bytes(name)
    cdef int32_t ph = shifted(indexp)
    if _log_debug(): logging.debug("int result")
    if _log_debug(): logging.debug("char* chr_name = %s" % name)
    TQINPC(c_name, strlen(c_name), &ph, &result, &error)
    if _log_debug(): logging.debug("tqinpc(chr_name, %d, &result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqinpc) result = %d" % result)
    return result - 1


def tqgnpc(int indexp, int indexc):
    """tqgnpc(int indexp, int indexc)

    Get the name of the specified phase constituent.

    indexp: the zero-based index of the phase; indexc: the zero-based index
    of the constituent in the phase (any value for a stoichiometric phase).
    Returns the constituent name.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t pc = shifted(indexc)
    cdef char result[NAME_WIDTH]
    memset(result, 0, sizeof(result))
    if _log_debug(): logging.debug("char result[25]")
    TQGNPC(&ph, &pc, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    if _log_debug(): logging.debug("tqgnpc(%d, %d, result, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    if _log_warning(): logging.warning("// (tqgnpc) result = %s" % text)
    return text


def tqpcis(int indexp, int indexc):
    """tqpcis(int indexp, int indexc)

    Check if the specified phase constituent is permitted as an incoming
    species for SUBS phases.

    indexp: the zero-based index of the phase; indexc: the zero-based index
    of the constituent. Returns True when the constituent may be given an
    incoming amount.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t pc = shifted(indexc)
    cdef int32_t temp = 0
    if _log_debug(): logging.debug("int temp")
    TQPCIS(&ph, &pc, &temp, &error)
    if _log_debug(): logging.debug("tqpcis(%d, %d, &temp, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    permitted = temp != 0
    if _log_warning(): logging.warning("// (tqpcis) result = %d" % permitted)
    return permitted


def tqnopc(int indexp):
    """tqnopc(int indexp)

    Get the total number of constituents in the specified phase.

    indexp: the zero-based index of the phase. A stoichiometric phase has one
    constituent.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t result = 0
    if _log_debug(): logging.debug("int result")
    TQNOPC(&ph, &result, &error)
    if _log_debug(): logging.debug("tqnopc(%d, &result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqnopc) result = %d" % result)
    return result


def tqstpc(int indexp, int indexc):
    """tqstpc(int indexp, int indexc)

    Get the stoichiometry and molecular mass of the specified phase constituent.

    indexp: the zero-based index of the phase; indexc: the zero-based index
    of the constituent. Returns the tuple (stoi, wmass): the amounts of the
    system components in one mole of the constituent, in system-component
    order, and the mass of one mole of it in the current amount unit (1.0
    while the unit is mol).
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t pc = shifted(indexc)
    cdef double mm = 0.0
    cdef double stoich_array[STOICHIOMETRY_WIDTH]
    memset(stoich_array, 0, sizeof(stoich_array))
    if _log_debug(): logging.debug("double mm")
    if _log_debug(): logging.debug("double stoich_array[72]")
    TQSTPC(&ph, &pc, stoich_array, &mm, &error)
    if _log_debug(): logging.debug("tqstpc(%d, %d, stoich_array, &mm, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    stoi = stoichiometry_list(stoich_array, tqnosc())
    if _log_warning(): logging.warning("// (tqstpc) stoich = %s" % ", ".join([str(x) for x in stoi]))
    if _log_warning(): logging.warning("// (tqstpc) mm = %f" % mm)
    return (stoi, mm)


def tqchar(int indexp, int indexc):
    """tqchar(int indexp, int indexc)

    Get the charge of a phase constituent.

    indexp: the zero-based index of the phase; indexc: the zero-based index
    of the constituent. Returns the charge as a float (0.0 for the
    constituent of a stoichiometric phase).
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t pc = shifted(indexc)
    cdef double result = 0.0
    if _log_debug(): logging.debug("double result")
    TQCHAR(&ph, &pc, &result, &error)
    if _log_debug(): logging.debug("tqchar(%d, %d, &result, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqchar) result = %f" % result)
    return result


# ---------------------------------------------------------------------------
# Sublattices

def tqinlc(str name, int indexp, int indexl):
    """tqinlc(str name, int indexp, int indexl)

    Get the index number of the specified sublattice constituent.

    name: the sublattice-constituent name, which may be abbreviated as long as
    it designates one constituent of the sublattice (for a stoichiometric
    phase a phase name); indexp: the zero-based index of the phase; indexl:
    the zero-based index of the sublattice. Returns the zero-based index of
    the constituent in the sublattice.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    cdef bytes c_name = ascii_bytes(name)
    cdef int32_t ph = shifted(indexp)
    cdef int32_t sl = shifted(indexl)
    if _log_debug(): logging.debug("int result")
    if _log_debug(): logging.debug("char* chr_name = %s" % name)
    TQINLC(c_name, strlen(c_name), &ph, &sl, &result, &error)
    if _log_debug(): logging.debug("tqinlc(chr_name, %d, %d, &result, &error)" % (ph, sl))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqinlc) result = %d" % result)
    return result - 1


def tqgnlc(int indexp, int indexl, int indexc):
    """tqgnlc(int indexp, int indexl, int indexc)

    Get the name of the specified sublattice constituent.

    indexp: the zero-based index of the phase; indexl: the zero-based index of
    the sublattice; indexc: the zero-based index of the constituent in the
    sublattice. For a stoichiometric phase the only sublattice constituent is
    the phase itself.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t sl = shifted(indexl)
    cdef int32_t lc = shifted(indexc)
    cdef char result[NAME_WIDTH]
    memset(result, 0, sizeof(result))
    if _log_debug(): logging.debug("char result[25]")
    TQGNLC(&ph, &sl, &lc, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    if _log_debug(): logging.debug("tqgnlc(%d, %d, %d, result, &error)" % (ph, sl, lc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    if _log_warning(): logging.warning("// (tqgnlc) result = %s" % text)
    return text


def tqnosl(int indexp):
    """tqnosl(int indexp)

    Get the number of sublattices of the specified phase.

    indexp: the zero-based index of the phase. A phase without sublattices
    counts as one sublattice.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t result = 0
    if _log_debug(): logging.debug("int result")
    TQNOSL(&ph, &result, &error)
    if _log_debug(): logging.debug("tqnosl(%d, &result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqnosl) result = %d" % result)
    return result


def tqnolc(int indexp, int indexl):
    """tqnolc(int indexp, int indexl)

    Get the number of sublattice constituents of the specified sublattice.

    indexp: the zero-based index of the phase; indexl: the zero-based index of
    the sublattice.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t sl = shifted(indexl)
    cdef int32_t result = 0
    if _log_debug(): logging.debug("int result")
    TQNOLC(&ph, &sl, &result, &error)
    if _log_debug(): logging.debug("tqnolc(%d, %d, &result, &error)" % (ph, sl))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqnolc) result = %d" % result)
    return result


# ---------------------------------------------------------------------------
# Statuses of phases and phase constituents

def tqgsp(int indexp):
    """tqgsp(int indexp)

    Get the status of a specified phase.

    indexp: the zero-based index of the phase. Returns a Status member:
    ENTERED when at least one constituent is entered, else DORMANT when at
    least one is dormant, else ELIMINATED.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef char result[NAME_WIDTH]
    memset(result, 0, sizeof(result))
    if _log_debug(): logging.debug("char result[25]")
    TQGSP(&ph, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    if _log_debug(): logging.debug("tqgsp(%d, result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    if _log_warning(): logging.warning("// (tqgsp) result = %s" % text)
    return Status[text]


def tqcsp(int indexp, status):
    """tqcsp(int indexp, status)

    Change the status of the specified phase.

    indexp: the zero-based index of the phase; status: a Status member, given
    to every constituent of the phase.
    """
    cdef int32_t error = 0
    cdef int32_t ph
    cdef bytes stt
    if not isinstance(status, Status):
        raise TypeError("Invalid status type. Status expected.")
    stt = status.name.encode("ascii")
    ph = shifted(indexp)
    if _log_debug(): logging.debug("char* stt = %s" % status.name)
    TQCSP(&ph, stt, strlen(stt), &error)
    if _log_debug(): logging.debug("tqcsp(%d, stt, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqgspc(int indexp, int indexc):
    """tqgspc(int indexp, int indexc)

    Get the status of the specified phase constituent.

    indexp: the zero-based index of the phase; indexc: the zero-based index
    of the constituent (any value for a stoichiometric phase). Returns a
    Status member.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t pc = shifted(indexc)
    cdef char result[NAME_WIDTH]
    memset(result, 0, sizeof(result))
    if _log_debug(): logging.debug("char result[25]")
    TQGSPC(&ph, &pc, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    if _log_debug(): logging.debug("tqgspc(%d, %d, result, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    if _log_warning(): logging.warning("// (tqgspc) result = %s" % text)
    return Status[text]


def tqcspc(int indexp, int indexc, status):
    """tqcspc(int indexp, int indexc, status)

    Change the status of a specified phase constituent.

    indexp: the zero-based index of the phase; indexc: the zero-based index
    of the constituent; status: a Status member. The change carries over to
    the species and phases that depend on the constituent.
    """
    cdef int32_t error = 0
    cdef int32_t ph, pc
    cdef bytes stt
    if not isinstance(status, Status):
        raise TypeError("Invalid status type. Status expected.")
    stt = status.name.encode("ascii")
    ph = shifted(indexp)
    pc = shifted(indexc)
    if _log_debug(): logging.debug("char* stt = %s" % status.name)
    TQCSPC(&ph, &pc, stt, strlen(stt), &error)
    if _log_debug(): logging.debug("tqcspc(%d, %d, stt, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


# ---------------------------------------------------------------------------
# Conditions and streams

# Condition number of every system-level condition (one more than the
# engine's condition entries); such conditions are overwritten, never removed.
cdef enum:
    SYSTEM_CONDITION = 7071


def tqsetc(option, int indexp, int indexc, double val):
    """tqsetc(option, int indexp, int indexc, double val)

    Set a condition for the following equilibrium calculations.

    option: a ConditionVariable member (P, VT, T, A, IA, MU, AC, CP, H, S, G,
    V, AT, XT, XPT); indexp, indexc: the zero-based indices of the phase and
    of the constituent, -1 for none (indexp -1 with indexc i is system
    component i); val: the value in the current system units. Returns the
    condition number, to be passed to tqremc: the species number for IA, MU
    and AC, 7071 for every system-level condition.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    cdef int32_t ph, pc
    cdef bytes opt
    if not isinstance(option, ConditionVariable):
        raise TypeError("Invalid option type. ConditionVariable expected.")
    opt = option.name.encode("ascii")
    ph = shifted(indexp)
    pc = shifted(indexc)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("int result")
    TQSETC(opt, strlen(opt), &ph, &pc, &val, &result, &error)
    if _log_debug(): logging.debug("tqsetc(opt, %d, %d, %f, &result, &error)" % (ph, pc, val))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqsetc) result = %d" % result)
    return result


def tqremc(int numcon):
    """tqremc(int numcon)

    Remove one or more conditions set with tqsetc.

    numcon: a condition number returned by tqsetc removes that IA, MU or AC
    condition; 0 removes all of them (stream amounts included); -2 also
    removes the target; any other negative number also restores the default
    settings. System-level conditions (7071) cannot be removed.
    """
    cdef int32_t error = 0
    cdef int32_t n = numcon
    if numcon == SYSTEM_CONDITION:
        raise EquilixError("System-level conditions cannot be removed. Please overwrite unwanted "
                           "system conditions with further calls to 'tqsetc' or 'tqstec'.")
    TQREMC(&n, &error)
    if _log_debug(): logging.debug("tqremc(%d, &error)" % numcon)
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqsttp(str idents, double T, double P):
    """tqsttp(str idents, double T, double P)

    Define a stream, or redefine an existing one, with its temperature and pressure.

    idents: the stream name (letter case counts, trailing blanks do not);
    T, P: the temperature and pressure of the stream in the current units.
    """
    cdef int32_t error = 0
    cdef bytes chr_idents = ascii_bytes(idents)
    cdef double vals[2]
    vals[0] = T
    vals[1] = P
    if _log_debug(): logging.debug("double vals[2]")
    if _log_debug(): logging.debug("char* chr_idents = %s" % idents)
    if _log_debug(): logging.debug("vals[0]=%f" % T)
    if _log_debug(): logging.debug("vals[1]=%f" % P)
    TQSTTP(chr_idents, strlen(chr_idents), vals, &error)
    if _log_debug(): logging.debug("tqsttp(chr_idents, vals, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqstca(str idents, int indexp, int indexc, double val):
    """tqstca(str idents, int indexp, int indexc, double val)

    Set the amount of a phase constituent in a stream.

    idents: the name of a stream defined with tqsttp; indexp, indexc: the
    zero-based indices of the phase and of the constituent; val: the amount
    in the current amount unit.
    """
    cdef int32_t error = 0
    cdef bytes chr_idents = ascii_bytes(idents)
    cdef int32_t ph = shifted(indexp)
    cdef int32_t pc = shifted(indexc)
    if _log_debug(): logging.debug("char* chr_idents = %s" % idents)
    TQSTCA(chr_idents, strlen(chr_idents), &ph, &pc, &val, &error)
    if _log_debug(): logging.debug("tqstca(chr_idents, %d, %d, %f, &error)" % (ph, pc, val))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqstec(option, int indexp, double val):
    """tqstec(option, int indexp, double val)

    Set a system-level condition for a calculation whose input is given by streams.

    option: a ConditionVariable member; the engine accepts P, VT, T, A, CP,
    H, S, G and V. indexp: the zero-based index of the phase for A and for a
    phase-level CP, H, S, G or V, -1 for the whole system; val: the value in
    the current system units.
    """
    cdef int32_t error = 0
    cdef int32_t ph
    cdef bytes opt
    if not isinstance(option, ConditionVariable):
        raise TypeError("Invalid option type. ConditionVariable expected.")
    opt = option.name.encode("ascii")
    ph = shifted(indexp)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    TQSTEC(opt, strlen(opt), &ph, &val, &error)
    if _log_debug(): logging.debug("tqstec(opt, %d, %f, &error)" % (ph, val))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqstrm(str idents):
    """tqstrm(str idents)

    Remove a stream and its constituent amounts.

    idents: the stream name; a blank or empty name removes all streams.
    """
    cdef int32_t error = 0
    cdef bytes chr_idents = ascii_bytes(idents)
    if _log_debug(): logging.debug("char* chr_idents = %s" % idents)
    TQSTRM(chr_idents, strlen(chr_idents), &error)
    if _log_debug(): logging.debug("tqstrm(chr_idents, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))


# ---------------------------------------------------------------------------
# Listing capture

def capture_eqx_stdout(func):
    """capture_eqx_stdout(func)

    Decorator that shows the engine's listings through Python's print.

    func: any callable. When the LIST unit is 6 at the time of decoration, the
    returned function points the LIST unit at the file "_temp_result.out" on
    unit 99 while func runs, sends LIST back to unit 6, prints the file's text
    and removes the file. Otherwise it only calls func. The returned function
    passes its arguments on to func and returns None. When func raises, LIST
    is sent back to unit 6 and the file removed all the same, and the
    exception passes on without a print.
    """
    def inner(*args, **kwargs):
        tqopen("_temp_result.out", 99)
        try:
            tqcio(IoOption.LIST, 99)
            func(*args, **kwargs)
        except BaseException:
            tqclos(99)
            tqcio(IoOption.LIST, 6)
            if os.path.exists("_temp_result.out"):
                os.remove("_temp_result.out")
            raise
        tqclos(99)
        tqcio(IoOption.LIST, 6)
        if os.path.exists("_temp_result.out"):
            with open("_temp_result.out", "r") as listing:
                print(listing.read())
            os.remove("_temp_result.out")

    def inner_unmodified(*args, **kwargs):
        func(*args, **kwargs)

    if tqgio(IoOption.LIST) != 6:
        return inner_unmodified
    return inner


# ---------------------------------------------------------------------------
# Equilibrium calculations

ctypedef void (*calculation_routine)(const char*, int64_t, int32_t*, int32_t*, double*,
                                     int32_t*) noexcept


cdef calculate(str name, calculation_routine routine, option, int indexp, int indexc, list vals):
    """The common body of tqce, tqcel, tqcen and tqcenl: name is the function's
    name as the transcript shows it, routine its engine routine."""
    cdef int32_t error = 0
    cdef int32_t ph, pc
    cdef double val_array[2]
    cdef double value
    cdef bytes opt
    if not isinstance(option, TargetVariable):
        raise TypeError("Invalid option type. TargetVariable expected.")
    if vals is None:
        vals = [0, 0]
    opt = option.name.encode("ascii")
    converted = []
    for entry in vals:
        value = entry
        converted.append(value)
    # Both values are always passed; a shorter list is refused before the engine is called.
    if len(converted) < 2:
        raise IndexError("vals must hold two numbers, got %d" % len(converted))
    val_array[0] = converted[0]
    val_array[1] = converted[1]
    ph = shifted(indexp)
    pc = shifted(indexc)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("double val_array[2]")
    if _log_debug(): logging.debug("val_array[0] = %f" % vals[0])
    if _log_debug(): logging.debug("val_array[1] = %f" % vals[1])
    if option == TargetVariable.NoTarget:
        # No target: the engine takes a single blank as the option.
        routine(b" ", 1, &ph, &pc, val_array, &error)
        if _log_debug(): logging.debug('%s(" ", %d, %d, val_array, &error)' % (name, ph, pc))
    else:
        routine(opt, strlen(opt), &ph, &pc, val_array, &error)
        if _log_debug(): logging.debug("%s(opt, %d, %d, val_array, &error)" % (name, ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqce(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None):
    """tqce(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None)

    Calculate the chemical equilibrium under the conditions or streams set before.

    option: a TargetVariable member; NoTarget calculates at the current
    conditions, P, V or T varies that variable (vals[0] the initial estimate)
    until the target set with tqsetc is met, IA, IA0 and MU vary the incoming
    amount or chemical potential of constituent indexc of phase indexp
    (zero-based) between vals[0] and vals[1]. IA0 records such a target for
    the following call and calculates nothing. vals: a list of two numbers,
    None for [0, 0]. The results are read with tqgetr.
    """
    calculate("tqce", TQCE, option, indexp, indexc, vals)


def tqcel(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None):
    """tqcel(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None)

    Calculate the chemical equilibrium and write the result table to the LIST unit.

    The arguments are those of tqce.
    """
    calculate("tqcel", TQCEL, option, indexp, indexc, vals)


def tqcen(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None):
    """tqcen(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None)

    Calculate the chemical equilibrium starting from the result of the previous calculation.

    The arguments are those of tqce. A previous calculation since the last
    data-file load or change of statuses is needed.
    """
    calculate("tqcen", TQCEN, option, indexp, indexc, vals)


def tqcenl(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None):
    """tqcenl(option=TargetVariable.NoTarget, int indexp=-1, int indexc=-1, list vals=None)

    Calculate the chemical equilibrium from the previous result and write the result table.

    The arguments are those of tqce; the table goes to the LIST unit.
    """
    calculate("tqcenl", TQCENL, option, indexp, indexc, vals)


# ---------------------------------------------------------------------------
# Phase maps, target limits and the settings listing

cdef object phase_map(bint listing, option, int32_t indexp, int32_t indexc, list vals):
    """One point of a one-dimensional phase map (TQMAP, or TQMAPL with listing)."""
    cdef int32_t error = 0
    cdef int32_t temp = 0
    cdef int32_t ph, pc
    cdef double val_array[2]
    cdef double value
    cdef bytes opt
    cdef str name = "tqmapl" if listing else "tqmap"
    if not isinstance(option, PhaseMapVariable):
        raise TypeError("Invalid option type. PhaseMapVariable expected.")
    opt = option.name.encode("ascii")
    converted = []
    for entry in vals:
        value = entry
        converted.append(value)
    # Both limits are needed: a shorter list fails here, before the engine.
    val_array[0] = converted[0]
    val_array[1] = converted[1]
    ph = shifted(indexp)
    pc = shifted(indexc)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("int temp")
    if _log_debug(): logging.debug("double val_array[2]")
    if _log_debug(): logging.debug("val_array[0] = %f" % vals[0])
    if _log_debug(): logging.debug("val_array[1] = %f" % vals[1])
    if listing:
        TQMAPL(opt, strlen(opt), &ph, &pc, val_array, &temp, &error)
    else:
        TQMAP(opt, strlen(opt), &ph, &pc, val_array, &temp, &error)
    if _log_debug(): logging.debug("%s(opt, %d, %d, val_array, &temp, &error)" % (name, ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    more = temp != 0
    if _log_warning(): logging.warning("// (%s) result = %d" % (name, more))
    return more


def tqmap(option, int indexp, int indexc, list vals):
    """tqmap(option, int indexp, int indexc, list vals)

    Perform a one-dimensional phase mapping calculation.

    option: a PhaseMapVariable member: PF, TF or IAF starts a search over the
    interval [vals[0], vals[1]], PN, TN or IAN continues it (vals unused but
    two numbers required), IA0 records the interval of an incoming amount.
    indexp, indexc: zero-based phase and constituent of the incoming amount
    (-1 for the other options). Returns True while further calls are needed.
    """
    return phase_map(False, option, indexp, indexc, vals)


def tqmapl(option, int indexp, int indexc, list vals):
    """tqmapl(option, int indexp, int indexc, list vals)

    Perform a one-dimensional phase mapping calculation and list the results.

    As tqmap, and the result table of every point is written to the LIST
    unit. Returns True while further calls are needed.
    """
    return phase_map(True, option, indexp, indexc, vals)


def tqclim(option, double val):
    """tqclim(option, double val)

    Change the limits of the target variables.

    option: a LimitVariable member (PLOW, PHIGH, VLOW, VHIGH, TLOW, THIGH);
    val: the new limit, in bar, dm3 or K.
    """
    cdef int32_t error = 0
    cdef bytes opt
    if not isinstance(option, LimitVariable):
        raise TypeError("Invalid option type. LimitVariable expected.")
    opt = option.name.encode("ascii")
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    TQCLIM(opt, strlen(opt), &val, &error)
    if _log_debug(): logging.debug("tqclim(opt, %f, &error)" % val)
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqshow():
    """tqshow()

    Show the present settings, conditions and streams.

    The listing is written to the LIST unit (see capture_eqx_stdout).
    """
    cdef int32_t error = 0
    TQSHOW(&error)
    if _log_debug(): logging.debug("tqshow(&error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))


# ---------------------------------------------------------------------------
# Results

cdef enum:
    # Longest list tqgetr can be asked for: one value for every species
    # (constituents, and no more phases than constituents), so even one phase
    # holding every constituent of a system fits.
    RESULT_WIDTH = 7070

# Receive every single and every list answer of tqgetr; shared by all calls.
cdef double result_scalar = 0.0
cdef double result_array[RESULT_WIDTH]


def tqgetr(option, int indexp=-1, int index=-1):
    """tqgetr(option, indexp=-1, index=-1)

    Get a result of the last equilibrium calculation.

    option: a ResultVariable member. indexp: the zero-based phase index;
    index: the zero-based index of a constituent of that phase, or of a system
    component. -1 for both gives the whole system; -2 asks for a list: index
    -2 with indexp -1 all system components, indexp -2 with index -1 all
    phases, index -2 with a phase all its constituents (for AP and XP all
    system components in that phase). P, VT and T always give one value.
    pH and Eh are read for one aqueous phase: indexp is its index, index is
    not used (the whole system, a gas or a stoichiometric phase is refused).
    Returns a float, or a list of floats.
    """
    global result_scalar
    cdef int32_t error = 0
    cdef int32_t ph, ix
    cdef bint single
    cdef bytes opt
    if type(option) is not ResultVariable:
        raise TypeError("Invalid option type. ResultVariable expected.")
    opt = option.name.encode("ascii")
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("int count")
    if _log_debug(): logging.debug("double result_scalar")
    if _log_debug(): logging.debug("double result_array[3000]")
    name = option.name
    if name in ("P", "VT", "T"):
        ph = shifted(indexp)
        ix = shifted(index)
        TQGETR(opt, strlen(opt), &ph, &ix, &result_scalar, &error)
        if _log_debug(): logging.debug("tqgetr(opt, %d, %d, &result_scalar, &error)" % (ph, ix))
        if error != 0:
            raise EquilixError(error, get_error_message(error))
        if _log_warning(): logging.warning("// (tqgetr) result = %f" % result_scalar)
        return result_scalar
    if indexp == -1 and index == -1:
        ph, ix, single = 0, 0, True
    elif indexp < 0 and index < -1:
        ph, ix, single = indexp + 1, index + 1, False
    elif indexp < 0 and index >= 0:
        ph, ix, single = indexp + 1, shifted(index), True
    elif indexp < -1 and index == -1:
        ph, ix, single = indexp + 1, 0, False
    elif indexp >= 0 and index == -1:
        ph, ix, single = shifted(indexp), 0, True
    elif indexp >= 0 and index < -1:
        ph, ix, single = shifted(indexp), index + 1, False
    else:
        ph, ix, single = shifted(indexp), shifted(index), True
    if single:
        TQGETR(opt, strlen(opt), &ph, &ix, &result_scalar, &error)
        if _log_debug(): logging.debug("tqgetr(opt, %d, %d, &result_scalar, &error)" % (ph, ix))
    else:
        TQGETR(opt, strlen(opt), &ph, &ix, result_array, &error)
        if _log_debug(): logging.debug("tqgetr(opt, %d, %d, result_array, &error)" % (ph, ix))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if single:
        if _log_warning(): logging.warning("// (tqgetr) result = %f" % result_scalar)
        return result_scalar
    if indexp < 0 and index < -1:
        count = tqnosc()
    elif index == -1:
        count = tqnop()
    elif name == "AP" or name == "XP":
        count = tqnosc()
    else:
        count = tqnopc(indexp)
    count = min(count, RESULT_WIDTH)
    values = [result_array[i] for i in range(count)]
    if _log_warning(): logging.warning("// (tqgetr) result = %s" % ", ".join([str(x) for x in values]))
    return values


def tqgdpc(option, int indexp, int indexc):
    """tqgdpc(option, indexp, indexc)

    Get a thermodynamic property of a phase constituent at the current temperature.

    option: a PhaseConstituentVariable member; CP, H, S, G and V give the
    value divided by R times T (dimensionless), T the upper limit of the
    temperature range of the constituent's data that holds the current
    temperature. indexp, indexc: the zero-based indices of the phase and of
    the constituent.
    """
    cdef int32_t error = 0
    cdef int32_t ph, pc
    cdef double result = 0.0
    cdef bytes opt
    if not isinstance(option, PhaseConstituentVariable):
        raise TypeError("Invalid option type. PhaseConstituentVariable expected.")
    opt = option.name.encode("ascii")
    ph = shifted(indexp)
    pc = shifted(indexc)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("double result")
    TQGDPC(opt, strlen(opt), &ph, &pc, &result, &error)
    if _log_debug(): logging.debug("tqgdpc(opt, %d, %d, &result, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqgdpc) result = %f" % result)
    return result


def tqstxp(str idents, option):
    """tqstxp(idents, option)

    Get a thermodynamic property of a stream.

    idents: the name of a stream defined with tqsttp; option: a StreamVariable
    member: CP and S in the current energy unit per kelvin, H and G in the
    current energy unit, V in the current volume unit.
    """
    cdef int32_t error = 0
    cdef double result = 0.0
    cdef bytes opt
    cdef bytes chr_idents
    if not isinstance(option, StreamVariable):
        raise TypeError("Invalid option type. StreamVariable expected.")
    opt = option.name.encode("ascii")
    chr_idents = ascii_bytes(idents)
    if _log_debug(): logging.debug("char* chr_idents = %s" % idents)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("double result")
    TQSTXP(chr_idents, strlen(chr_idents), opt, strlen(opt), &result, &error)
    if _log_debug(): logging.debug("tqstxp(chr_idents, opt, &result, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    return result


def tqgtlc(int indexp, int indexl, int indexc):
    """tqgtlc(indexp, indexl, indexc)

    Get the calculated site fraction of a sublattice constituent.

    indexp: the zero-based index of the phase; indexl: of the sublattice;
    indexc: of the constituent in that sublattice.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t sl = shifted(indexl)
    cdef int32_t lc = shifted(indexc)
    cdef double result = 0.0
    if _log_debug(): logging.debug("double result")
    TQGTLC(&ph, &sl, &lc, &result, &error)
    if _log_debug(): logging.debug("tqgtlc(%d, %d, %d, &result, &error)" % (ph, sl, lc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqgtlc) result = %f" % result)
    return result


def tqbond(int indexp, int indexa, int indexb, int indexc, int indexd):
    """tqbond(indexp, indexa, indexb, indexc, indexd)

    Get the calculated pair or quadruplet fraction of a SUBG, QUAS or QSOL phase.

    indexp: the zero-based index of the phase; indexa to indexd: four
    sublattice constituents, counted over the first sublattice and then the
    second, two of each sublattice, in any order.
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t a = shifted(indexa)
    cdef int32_t b = shifted(indexb)
    cdef int32_t c = shifted(indexc)
    cdef int32_t d = shifted(indexd)
    cdef double result = 0.0
    if _log_debug(): logging.debug("double result")
    TQBOND(&ph, &a, &b, &c, &d, &result, &error)
    if _log_debug(): logging.debug("tqbond(%d, %d, %d, %d, %d, &result, &error)" % (ph, a, b, c, d))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqbond) result = %f" % result)
    return result


# ---------------------------------------------------------------------------
# Error text

def tqerr():
    """tqerr()

    Get the text of the last message the engine reported.

    Returns its three lines, each stripped, joined by single blanks.
    """
    cdef char msg[3][MESSAGE_WIDTH]
    if _log_debug(): logging.debug("char msg[3][80]")
    tqerr_c(msg)
    if _log_debug(): logging.debug("tqerr(msg[0][0], &error)")
    lines = [tounicode(msg[0]), tounicode(msg[1]), tounicode(msg[2])]
    if _log_warning(): logging.warning("// (tqerr) result = %s %s %s" % tuple(lines))
    return " ".join([line.strip() for line in lines])


# ---------------------------------------------------------------------------
# Thermodynamic data of phase constituents, excess interactions, named
# functions, function sums and writing a text data-file

cdef enum:
    # Values of one data item of a constituent (the longest answer is 16).
    DATA_VALUES = 25
    # Pre-factors and names of one function sum, and the width of a name entry.
    SUM_TERMS = 20
    SUM_NAME_WIDTH = 80
    SUM_NAME_KEPT = 77
    # Interaction texts: entries of 156 characters, of which 153 are kept.
    PARAMETER_TEXTS = 1999
    PARAMETER_WIDTH = 156
    PARAMETER_KEPT = 153
    # Values of one interaction: 18 value positions of 20 expressions.
    PARAMETER_POSITIONS = 18
    PARAMETER_EXPRESSIONS = 20
    # Values of one property of a named function, and the width of its name.
    FUNCTION_VALUES = 4999
    FUNCTION_NAME_WIDTH = 80


cdef int32_t bounded(int32_t count, int32_t room) noexcept:
    """A count from the engine, limited to 0..room so that no buffer is read past its end."""
    if count < 0:
        return 0
    if count > room:
        return room
    return count


def tqgdat(int indexp, int indexc, option, int indexr=0):
    """tqgdat(indexp, indexc, option, indexr=0)

    Get thermodynamic data of a phase constituent.

    indexp, indexc: zero-based phase and constituent; option: a
    PhaseConstituentData member naming the data item; indexr: the zero-based
    number of the heat-capacity expression (CP, TT and HT). Returns the
    values as a list of floats.
    """
    cdef int32_t error = 0
    cdef int32_t nvalv = 0
    cdef int32_t ph, pc, r
    cdef double result[DATA_VALUES]
    cdef bytes opt
    if not isinstance(option, PhaseConstituentData):
        raise TypeError("Invalid option type. PhaseConstituentData expected.")
    opt = option.name.encode("ascii")
    ph = shifted(indexp)
    pc = shifted(indexc)
    r = shifted(indexr)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("int nvalv")
    if _log_debug(): logging.debug("double result[25]")
    TQGDAT(&ph, &pc, opt, strlen(opt), &r, &nvalv, result, &error)
    if _log_debug(): logging.debug("tqgdat(%d, %d, %s, %d, &nvalv, result, &error)" % (ph, pc, opt, r))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    values = [float(result[i]) for i in range(bounded(nvalv, DATA_VALUES))]
    if _log_warning(): logging.warning("// (tqgdat) result = %s" % ", ".join([str(x) for x in values]))
    return values


cdef int32_t tqlpar_c(int32_t indexp, const char* opt, int32_t* nopar, char* chrpar,
                      int32_t* lgtpar, int32_t room) noexcept:
    """List the interactions of one kind into chrpar (entries of 156 characters,
    room entries), each entry cut to 153 characters without trailing blanks."""
    cdef int32_t error = 0
    cdef int32_t k, j
    cdef char* entry
    TQLPAR(&indexp, opt, strlen(opt), nopar, chrpar, PARAMETER_WIDTH, lgtpar, &error)
    if error != 0:
        return error
    for k in range(bounded(nopar[0], room)):
        entry = chrpar + k * PARAMETER_WIDTH
        entry[PARAMETER_WIDTH - 1] = 0
        entry[PARAMETER_KEPT] = 0
        j = PARAMETER_KEPT - 1
        while j >= 0 and entry[j] == b' ':
            entry[j] = 0
            j -= 1
    return error


def tqlpar(int indexp, option):
    """tqlpar(indexp, option)

    List the excess interaction parameters of a phase.

    indexp: zero-based phase; option: an InteractionVariable member (G excess
    Gibbs energy, M magnetic). Returns the tuple (nopar, chrpar, lgtpar): the
    number of interactions, their texts and the engine's length of each text.
    """
    cdef int32_t error = 0
    cdef int32_t nopar = 0
    cdef int32_t counted = 0
    cdef int32_t room = PARAMETER_TEXTS
    cdef int32_t ph, k, n
    cdef char fixed_texts[PARAMETER_TEXTS * PARAMETER_WIDTH]
    cdef int32_t fixed_lengths[PARAMETER_TEXTS]
    cdef char* chrpar = fixed_texts
    cdef int32_t* lgtpar = fixed_lengths
    cdef bytearray more_texts, more_lengths
    cdef bytes opt
    if not isinstance(option, InteractionVariable):
        raise TypeError("Invalid option type. InteractionVariable expected.")
    opt = option.name.encode("ascii")
    ph = shifted(indexp)
    # The engine writes one text per interaction without a bound of its own:
    # a phase with more interactions than the fixed buffer holds gets a larger one.
    TQNPAR(&ph, opt, strlen(opt), &counted, &error)
    if error == 0 and counted > PARAMETER_TEXTS:
        room = counted
        more_texts = bytearray(room * PARAMETER_WIDTH)
        more_lengths = bytearray(room * sizeof(int32_t))
        chrpar = <char*>more_texts
        lgtpar = <int32_t*><char*>more_lengths
    error = 0
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("int nopar")
    if _log_debug(): logging.debug("char chrpar[15999*156]")
    if _log_debug(): logging.debug("char lgtpar[15999]")
    if _log_debug(): logging.debug("memset(chrpar, 0, 15999*156)")
    error = tqlpar_c(ph, opt, &nopar, chrpar, lgtpar, room)
    if _log_debug(): logging.debug("tqlpar(%d, opt, &nopar, &(chrpar[0]), lgtpar, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    texts = []
    lengths = []
    for k in range(bounded(nopar, room)):
        n = <int32_t>strlen(chrpar + k * PARAMETER_WIDTH)
        if lgtpar[k] < n:
            n = lgtpar[k] if lgtpar[k] > 0 else 0
        texts.append(chrpar[k * PARAMETER_WIDTH:k * PARAMETER_WIDTH + n].decode("utf-8", "strict"))
        lengths.append(lgtpar[k])
    if _log_warning(): logging.warning("// (tqlpar) nopar = %d" % nopar)
    if _log_warning(): logging.warning("// (tqlpar) chrpar = %s" % ", ".join(texts))
    if _log_warning(): logging.warning("// (tqlpar) lgtpar = %s" % ", ".join([str(x) for x in lengths]))
    return (nopar, texts, lengths)


def tqgpar(int indexp, option, int indexx):
    """tqgpar(indexp, option, indexx)

    Get the values of an excess interaction parameter.

    indexp: zero-based phase; option: an InteractionVariable member; indexx:
    zero-based interaction in the order of tqlpar. Returns the tuple
    (noexpr, nvala, vala): vala[i][j] is value j of expression i.
    """
    cdef int32_t error = 0
    cdef int32_t noexpr = 0
    cdef int32_t nvala = 0
    cdef int32_t ph, x, i, j
    cdef double vala[PARAMETER_POSITIONS][PARAMETER_EXPRESSIONS]
    cdef bytes opt
    if not isinstance(option, InteractionVariable):
        raise TypeError("Invalid option type. InteractionVariable expected.")
    opt = option.name.encode("ascii")
    ph = shifted(indexp)
    x = shifted(indexx)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("int noexpr, nvala")
    if _log_debug(): logging.debug("double vala[18][20]")
    TQGPAR(&ph, opt, strlen(opt), &x, &noexpr, &nvala, &vala[0][0], &error)
    if _log_debug(): logging.debug("tqgpar(%d, opt, %d, &noexpr, &nvala, &(vala[0][0]), &error)" % (ph, x))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    values = [[float(vala[j][i]) for j in range(bounded(nvala, PARAMETER_POSITIONS))]
              for i in range(bounded(noexpr, PARAMETER_EXPRESSIONS))]
    if _log_warning(): logging.warning("// (tqgpar) noexpr = %d" % noexpr)
    if _log_warning(): logging.warning("// (tqgpar) nvala = %d" % nvala)
    if _log_warning(): logging.warning("// (tqgpar) result = %s" % ", ".join([str(row) for row in values]))
    return (noexpr, nvala, values)


def tqcdat(int i1, int i2, int i3, int i4, int i5, double val):
    """tqcdat(i1, i2, i3, i4, i5, val)

    Change thermodynamic data of a phase constituent or phase.

    i1 to i5: the five zero-based selectors of the data item (for example the
    enthalpy of constituent c of phase p is (0, -1, -1, c, p)); val: the new
    value.
    """
    cdef int32_t error = 0
    cdef int32_t a = shifted(i1)
    cdef int32_t b = shifted(i2)
    cdef int32_t c = shifted(i3)
    cdef int32_t d = shifted(i4)
    cdef int32_t e = shifted(i5)
    TQCDAT(&a, &b, &c, &d, &e, &val, &error)
    if _log_debug(): logging.debug("tqcdat(%d, %d, %d, %d, %d, %f, &error)" % (a, b, c, d, e, val))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqwasc(str file):
    """tqwasc(str file)

    Write the thermochemical data held by the engine as a text data-file.

    file: the name of the file to write; an existing file is replaced.
    """
    cdef int32_t error = 0
    cdef bytes chr_file = str(Path(file)).encode("ascii")
    if _log_debug(): logging.debug("char* chr_file = %s" % chr_file)
    TQWASC(chr_file, strlen(chr_file), &error)
    if _log_debug(): logging.debug("tqwasc(chr_file, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqnfct():
    """tqnfct()

    Get the number of named functions of the data-file.
    """
    cdef int32_t error = 0
    cdef int32_t nfunc = 0
    if _log_debug(): logging.debug("int nfunc")
    TQNFCT(&nfunc, &error)
    if _log_debug(): logging.debug("tqnfct(&nfunc, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqnfct) nfunc = %d" % nfunc)
    return nfunc


def tqgfct(int indexf, option, int indexc=0, int indexr=0):
    """tqgfct(indexf, option, indexc=0, indexr=0)

    Get the values of a property of a named function.

    indexf: zero-based function (for V a solution phase); option: a
    FunctionData member; indexc: zero-based constituent (V); indexr:
    zero-based range (for V a molar-volume function). Returns a list of floats.
    """
    cdef int32_t error = 0
    cdef int32_t novals = 0
    cdef int32_t f, c, r
    cdef double values[FUNCTION_VALUES]
    cdef bytes opt
    if not isinstance(option, FunctionData):
        raise TypeError("Invalid option type. FunctionData expected.")
    opt = option.name.encode("ascii")
    f = shifted(indexf)
    c = shifted(indexc)
    r = shifted(indexr)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("int novals")
    if _log_debug(): logging.debug("double values[4999]")
    TQGFCT(&f, &c, opt, strlen(opt), &r, &novals, values, &error)
    if _log_debug(): logging.debug("tqgfct(%d, %d, opt, %d, &novals, values, &error)" % (f, c, r))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    result = [float(values[i]) for i in range(bounded(novals, FUNCTION_VALUES))]
    if _log_warning(): logging.warning("// (tqgfct) values = %s" % ", ".join([str(x) for x in result]))
    return result


def tqifct(int indexf):
    """tqifct(indexf)

    Get the name of a named function.

    indexf: zero-based function. Returns its name without trailing blanks.
    """
    cdef int32_t error = 0
    cdef int32_t lgtfct = 0
    cdef int32_t f = shifted(indexf)
    cdef char name[FUNCTION_NAME_WIDTH]
    memset(name, 0, sizeof(name))
    if _log_debug(): logging.debug("int lgtfct")
    if _log_debug(): logging.debug("char name[80]")
    TQIFCT(&f, name, FUNCTION_NAME_WIDTH, &lgtfct, &error)
    trim_buffer(name, FUNCTION_NAME_WIDTH)
    if _log_debug(): logging.debug("tqifct(%d, name, &lgtfct, &error)" % f)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(name)
    if _log_warning(): logging.warning("// (tqifct) name = %s" % text)
    return text


def tqcfct(int indexf, option, int indexc, int indexr, int indexx, double value):
    """tqcfct(indexf, option, indexc, indexr, indexx, value)

    Change a coefficient of a named function.

    indexf, indexc, indexr: as for tqgfct; indexx: zero-based coefficient;
    value: the new coefficient.
    """
    cdef int32_t error = 0
    cdef int32_t f, c, r, x
    cdef bytes opt
    if not isinstance(option, FunctionData):
        raise TypeError("Invalid option type. FunctionData expected.")
    opt = option.name.encode("ascii")
    f = shifted(indexf)
    c = shifted(indexc)
    r = shifted(indexr)
    x = shifted(indexx)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    TQCFCT(&f, &c, opt, strlen(opt), &r, &x, &value, &error)
    if _log_debug(): logging.debug("tqcfct(%d, %d, opt, %d, %d, %f, &error)" % (f, c, r, x, value))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqgsum(option, int indexp, int indexc):
    """tqgsum(option, indexp, indexc)

    Get the functions and pre-factors that sum to a constituent's function.

    option: a FunctionSumVariable member (G Gibbs energy, V volume); indexp,
    indexc: zero-based phase and constituent. Returns the tuple (novals,
    factors, names).
    """
    cdef int32_t error = 0
    cdef int32_t novals = 0
    cdef int32_t ph, pc, k, j
    cdef double vals[SUM_TERMS]
    cdef char chrfct[SUM_TERMS][SUM_NAME_WIDTH]
    cdef char engine_names[SUM_TERMS][SUM_NAME_WIDTH]
    cdef bytes opt
    if not isinstance(option, FunctionSumVariable):
        raise TypeError("Invalid option type. FunctionSumVariable expected.")
    opt = option.name.encode("ascii")
    ph = shifted(indexp)
    pc = shifted(indexc)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("int novals")
    if _log_debug(): logging.debug("char chrfct[20*80]")
    if _log_debug(): logging.debug("double vals[20]")
    if _log_debug(): logging.debug("memset(vals, 0, 20)")
    if _log_debug(): logging.debug("memset(chrfct, 0, 20*80)")
    memset(vals, 0, sizeof(vals))
    memset(chrfct, 0, sizeof(chrfct))
    memset(engine_names, 0, sizeof(engine_names))
    TQGSUM(&ph, &pc, opt, strlen(opt), &novals, vals, &engine_names[0][0], SUM_NAME_WIDTH,
           &error)
    for k in range(SUM_TERMS):
        engine_names[k][SUM_NAME_KEPT] = 0
        j = SUM_NAME_KEPT - 1
        while j >= 0 and engine_names[k][j] == b' ':
            engine_names[k][j] = 0
            j -= 1
        for j in range(SUM_NAME_KEPT + 1):
            chrfct[k][j] = engine_names[k][j]
    if _log_debug(): logging.debug("tqgsum(%d, %d, opt, &novals, vals, &(chrfct[0]), &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    n = bounded(novals, SUM_TERMS)
    factors = [float(vals[k]) for k in range(n)]
    names = [tounicode(chrfct[k]) for k in range(n)]
    if _log_warning(): logging.warning("// (tqgsum) novals = %s" % novals)
    if _log_warning(): logging.warning("// (tqgsum) vals = %s" % ", ".join([str(x) for x in factors]))
    if _log_warning(): logging.warning("// (tqgsum) chrfct = %s" % ", ".join(names))
    return (novals, factors, names)


def tqcsum(option, int indexp, int indexc, int nval, double value):
    """tqcsum(option, indexp, indexc, nval, value)

    Change a pre-factor of a constituent's function sum.

    option: a FunctionSumVariable member; indexp, indexc: zero-based phase and
    constituent; nval: zero-based position of the pre-factor in the list of
    tqgsum; value: the new pre-factor.
    """
    cdef int32_t error = 0
    cdef int32_t ph, pc, n
    cdef bytes opt
    if not isinstance(option, FunctionSumVariable):
        raise TypeError("Invalid option type. FunctionSumVariable expected.")
    opt = option.name.encode("ascii")
    ph = shifted(indexp)
    pc = shifted(indexc)
    n = shifted(nval)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    TQCSUM(&ph, &pc, opt, strlen(opt), &n, &value, &error)
    if _log_debug(): logging.debug("tqcsum(%d, %d, opt, %d, %f, &error )" % (ph, pc, n, value))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqnpar(int indexp, option):
    """tqnpar(indexp, option)

    Get the number of excess interactions of one kind in a phase.

    indexp: zero-based phase; option: an InteractionVariable member.
    """
    cdef int32_t error = 0
    cdef int32_t npar = 0
    cdef int32_t ph
    cdef bytes opt
    if not isinstance(option, InteractionVariable):
        raise TypeError("Invalid option type. InteractionVariable expected.")
    opt = option.name.encode("ascii")
    ph = shifted(indexp)
    if _log_debug(): logging.debug("char* opt = %s" % tounicode(opt))
    if _log_debug(): logging.debug("int npar")
    TQNPAR(&ph, opt, strlen(opt), &npar, &error)
    if _log_debug(): logging.debug("tqnpar(%d, opt, &npar, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqnpar) npar = %d" % npar)
    return npar


def tqnexc(int indexp):
    """tqnexc(indexp)

    Get the number of ternary exceptions of a phase.

    indexp: zero-based phase (0 exceptions for a stoichiometric phase).
    """
    cdef int32_t error = 0
    cdef int32_t nexc = 0
    cdef int32_t ph = shifted(indexp)
    if _log_debug(): logging.debug("int nexc")
    TQNEXC(&ph, &nexc, &error)
    if _log_debug(): logging.debug("tqnexc(%d, &nexc, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqnexc) nexc = %d" % nexc)
    return nexc


def tqefct(int indexf):
    """tqefct(indexf)

    Get the number of expressions of a named function.

    indexf: zero-based function.
    """
    cdef int32_t error = 0
    cdef int32_t noexpr = 0
    cdef int32_t f = shifted(indexf)
    if _log_debug(): logging.debug("int noexpr")
    TQEFCT(&f, &noexpr, &error)
    if _log_debug(): logging.debug("tqefct(%d, &noexpr, &error)" % f)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    if _log_warning(): logging.warning("// (tqefct) noexpr = %d" % noexpr)
    return noexpr


def tqektm(int indexp, int indexe):
    """tqektm(indexp, indexe)

    Get the data of a ternary exception of a phase.

    indexp: zero-based phase; indexe: zero-based exception. Returns three
    lists: indexn (four zero-based indices), indext (three kinds, 1 to 3) and
    indexa (three numbers, -1 where the kind is 1 or 2).
    """
    cdef int32_t error = 0
    cdef int32_t ph = shifted(indexp)
    cdef int32_t ex = shifted(indexe)
    cdef int32_t indexn[4]
    cdef int32_t indext[3]
    cdef int32_t indexa[3]
    TQEKTM(&ph, &ex, indexn, indext, indexa, &error)
    if _log_debug(): logging.debug("tqektm(%d, %d, indexn, indext, indexa, &error, &error)" % (ph, ex))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    n = [indexn[k] - 1 for k in range(4)]
    t = [indext[k] for k in range(3)]
    a = [indexa[k] for k in range(3)]
    if _log_warning(): logging.warning("// (tqektm) indexn = %s; indext = %s; indexa = %s"
                    % (", ".join([str(k) for k in n]), ", ".join([str(k) for k in t]),
                       ", ".join([str(k) for k in a])))
    return (n, t, a)


# ---------------------------------------------------------------------------
# Start-up: initialise the engine and show the banner.

tqini()
if os.getenv("EQXX_RUN_PARALLEL", 0) != "1":
    print(tqcprt()
          + "\n\nequilix computes complex chemical equilibria by Gibbs-energy minimisation."
          + "\nThe results depend on the thermochemical data-file used; check them against"
          + "\nassessed data before relying on them.")
