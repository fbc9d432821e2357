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
    logging.debug("tqerr(&msg, &error)")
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
    logging.debug("tqini()")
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
    logging.debug("tqcprt(&error)")
    return get_error_message(-1, "\n")


def tqvers():
    """tqvers()

    Get the Equilix version number.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    logging.debug("int result")
    TQVERS(&result, &error)
    logging.debug("tqvers(&result, &error)")
    logging.warning("// (tqvers) result = %d " % result)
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
    logging.debug("char* opt")
    if option == ConfigurationOption.E:
        if valuea == INT32_MAX:
            raise OverflowError("value too large to convert to int")
        a = valuea + 1
    else:
        a = valuea
    b = valueb
    c = valuec
    TQCONF(opt, strlen(opt), &a, &b, &c, &error)
    logging.debug("tqconf(opt, %d, %d, %d, &error)" % (a, b, c))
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
    logging.debug("int a, b, c, d, e, f, g, h, i, j, k")
    TQSIZE(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &error)
    logging.debug("tqsize(&a, &b, &c, &d, &e, &f, &g, &h, &i, &j, &k, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    result = tuple([n[i] for i in range(11)])
    logging.warning("// (tqsize) a, b, c, d, e, f, g, h, i, j, k = "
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
    logging.debug("int a, b, c, d, e, f, g, h, i, j, k")
    TQUSED(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &error)
    logging.debug("tqused(&a, &b, &c, &d, &e, &f, &g, &h, &i, &j, &k, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    result = tuple([n[i] for i in range(11)])
    logging.warning("// (tqused) a, b, c, d, e, f, g, h, i, j, k = "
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
    logging.debug("int result")
    logging.debug("char* opt = %s" % option.name)
    TQGIO(opt, strlen(opt), &result, &error)
    logging.debug("tqgio(opt, &result, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    logging.warning("// (tqgio) result = %d" % result)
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
    logging.debug("char* opt = %s" % option.name)
    TQCIO(opt, strlen(opt), &value, &error)
    logging.debug("tqcio(opt, %d, &error)" % ival)
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqrfil():
    """tqrfil()

    Read a thermodynamic data-file in ASCII format.

    The file must have been opened with tqopna on the FILE unit.
    """
    cdef int32_t error = 0
    TQRFIL(&error)
    logging.debug("tqrfil(&error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqrcst():
    """tqrcst()

    Read a thermodynamic data-file in transparent format.

    The file must have been opened with tqopnt on the FILE unit.
    """
    cdef int32_t error = 0
    TQRCST(&error)
    logging.debug("tqrcst(&error)")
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
    logging.debug("tqopen(%s, %d, &error)" % (path_text, unit))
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
    logging.debug("char* opt = %s" % tounicode(opt))
    logging.debug("char* c_text = %s" % tounicode(c_text))
    TQWSTR(opt, strlen(opt), c_text, strlen(c_text), &error)
    logging.debug("tqwstr(opt, c_text, &error)")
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
    logging.debug("tqopna(%s, %d, &error)" % (path_text, unit))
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
    logging.debug("tqopnt(%s, %d, &error)" % (path_text, unit))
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
    logging.debug("tqclos(%d, &error)" % unit)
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
    logging.debug("char result_str[25]")
    logging.debug("char* opt = %s" % tounicode(opt))
    TQGSU(opt, strlen(opt), result_str, NAME_WIDTH, &error)
    trim_buffer(result_str, NAME_WIDTH)
    logging.debug("tqgsu(opt, result_str, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result_str)
    logging.warning("// (tqgsu) result = %s" % text)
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
    logging.debug("char* opt = %s" % tounicode(opt))
    logging.debug("char* unt = %s" % tounicode(unt))
    TQCSU(opt, strlen(opt), unt, strlen(unt), &error)
    logging.debug("tqcsu(opt, unt, &error)")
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
    logging.debug("int result")
    logging.debug("char* chr_name = %s" % name)
    TQINSC(c_name, strlen(c_name), &result, &error)
    logging.debug("tqinsc(chr_name, &result, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    logging.warning("// (tqinsc) result = %d" % result)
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
    logging.debug("char result[25]")
    TQGNSC(&sc, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    logging.debug("tqgnsc(%d, result, &error)" % sc)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    logging.warning("// (tqgnsc) result = %s" % text)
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
    logging.debug("char* chr_name = %s" % tounicode(c_name))
    TQCNSC(&sc, c_name, strlen(c_name), &error)
    logging.debug("tqcnsc(%d, chr_name, &error)" % sc)
    if error != 0:
        raise EquilixError(error, get_error_message(error))


def tqnosc():
    """tqnosc()

    Get the total number of system components.

    System-component indices run from 0 to this number less one.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    logging.debug("int result")
    TQNOSC(&result, &error)
    logging.debug("tqnosc(&result, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    logging.warning("// (tqnosc) result = %d" % result)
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
    logging.debug("int count_sc")
    logging.debug("double mm")
    logging.debug("double stoich_array[72]")
    TQSTSC(&sc, stoich_array, &mm, &error)
    logging.debug("tqstsc(%d, stoich_array, &mm, &error)" % sc)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    stoi = stoichiometry_list(stoich_array, tqnosc())
    logging.warning("// (tqstsc) stoich = %s" % ", ".join([str(x) for x in stoi]))
    logging.warning("// (tqstsc) mm = %f" % mm)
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
    logging.debug("int result")
    logging.debug("char* chr_name = %s" % name)
    TQINP(c_name, strlen(c_name), &result, &error)
    logging.debug("tqinp(chr_name, &result, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    logging.warning("// (tqinp) result = %d" % result)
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
    logging.debug("char result[25]")
    TQGNP(&ph, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    logging.debug("tqgnp(%d, result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    logging.warning("// (tqgnp) result = %s" % text)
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
    logging.debug("char result[25]")
    TQMODL(&ph, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    logging.debug("tqmodl(%d, result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    logging.warning("// (tqmodl) result = %s" % text)
    return SolutionModel[text]


def tqnop():
    """tqnop()

    Get the total number of phases.

    Phase indices run from 0 to this number less one.
    """
    cdef int32_t error = 0
    cdef int32_t result = 0
    logging.debug("int result")
    TQNOP(&result, &error)
    logging.debug("tqnop(&result, &error)")
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    logging.warning("// (tqnop) result = %d" % result)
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
    logging.debug("int result")
    logging.debug("char* chr_name = %s" % name)
    TQINPC(c_name, strlen(c_name), &ph, &result, &error)
    logging.debug("tqinpc(chr_name, %d, &result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    logging.warning("// (tqinpc) result = %d" % result)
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
    logging.debug("char result[25]")
    TQGNPC(&ph, &pc, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    logging.debug("tqgnpc(%d, %d, result, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    logging.warning("// (tqgnpc) result = %s" % text)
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
    logging.debug("int temp")
    TQPCIS(&ph, &pc, &temp, &error)
    logging.debug("tqpcis(%d, %d, &temp, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    permitted = temp != 0
    logging.warning("// (tqpcis) result = %d" % permitted)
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
    logging.debug("int result")
    TQNOPC(&ph, &result, &error)
    logging.debug("tqnopc(%d, &result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    logging.warning("// (tqnopc) result = %d" % result)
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
    logging.debug("double mm")
    logging.debug("double stoich_array[72]")
    TQSTPC(&ph, &pc, stoich_array, &mm, &error)
    logging.debug("tqstpc(%d, %d, stoich_array, &mm, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    stoi = stoichiometry_list(stoich_array, tqnosc())
    logging.warning("// (tqstpc) stoich = %s" % ", ".join([str(x) for x in stoi]))
    logging.warning("// (tqstpc) mm = %f" % mm)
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
    logging.debug("double result")
    TQCHAR(&ph, &pc, &result, &error)
    logging.debug("tqchar(%d, %d, &result, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    logging.warning("// (tqchar) result = %f" % result)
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
    logging.debug("int result")
    logging.debug("char* chr_name = %s" % name)
    TQINLC(c_name, strlen(c_name), &ph, &sl, &result, &error)
    logging.debug("tqinlc(chr_name, %d, %d, &result, &error)" % (ph, sl))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    logging.warning("// (tqinlc) result = %d" % result)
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
    logging.debug("char result[25]")
    TQGNLC(&ph, &sl, &lc, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    logging.debug("tqgnlc(%d, %d, %d, result, &error)" % (ph, sl, lc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    logging.warning("// (tqgnlc) result = %s" % text)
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
    logging.debug("int result")
    TQNOSL(&ph, &result, &error)
    logging.debug("tqnosl(%d, &result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    logging.warning("// (tqnosl) result = %d" % result)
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
    logging.debug("int result")
    TQNOLC(&ph, &sl, &result, &error)
    logging.debug("tqnolc(%d, %d, &result, &error)" % (ph, sl))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    logging.warning("// (tqnolc) result = %d" % result)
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
    logging.debug("char result[25]")
    TQGSP(&ph, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    logging.debug("tqgsp(%d, result, &error)" % ph)
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    logging.warning("// (tqgsp) result = %s" % text)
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
    logging.debug("char* stt = %s" % status.name)
    TQCSP(&ph, stt, strlen(stt), &error)
    logging.debug("tqcsp(%d, stt, &error)" % ph)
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
    logging.debug("char result[25]")
    TQGSPC(&ph, &pc, result, NAME_WIDTH, &error)
    trim_buffer(result, NAME_WIDTH)
    logging.debug("tqgspc(%d, %d, result, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))
    text = tounicode(result)
    logging.warning("// (tqgspc) result = %s" % text)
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
    logging.debug("char* stt = %s" % status.name)
    TQCSPC(&ph, &pc, stt, strlen(stt), &error)
    logging.debug("tqcspc(%d, %d, stt, &error)" % (ph, pc))
    if error != 0:
        raise EquilixError(error, get_error_message(error))


# ---------------------------------------------------------------------------
# Start-up: initialise the engine and show the banner.

tqini()
if os.getenv("EQXX_RUN_PARALLEL", 0) != "1":
    print(tqcprt()
          + "\n\nequilix computes complex chemical equilibria by Gibbs-energy minimisation."
          + "\nThe results depend on the thermochemical data-file used; check them against"
          + "\nassessed data before relying on them.")
