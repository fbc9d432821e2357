/*
 * thermocore: the public C interface of the equilibrium engine.
 *
 * Calling convention of every routine: every argument by pointer (int32_t
 * integers, double reals, char fields); each character argument is followed
 * immediately by its length as an int64_t passed by value; the last argument
 * is the error code (0 on success, otherwise the number of the message the
 * routine reported, whose text TQERR returns). Character results are
 * blank-padded or truncated to the caller's length.
 */
#ifndef THERMOCORE_H
#define THERMOCORE_H

#include <stdint.h>

#if defined(_WIN32)
#define TQ_EXPORT __declspec(dllexport)
#else
#define TQ_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Initialisation, messages, version and notice lines. */
TQ_EXPORT void TQAHS(int32_t* ERR);
TQ_EXPORT void TQERR(char* MESSAGES, int64_t MESSAGES_len, int32_t* ERR);
TQ_EXPORT void TQCPRT(int32_t* ERR);
TQ_EXPORT void TQVERS(int32_t* VERSION, int32_t* ERR);

/* I/O units and files. */
TQ_EXPORT void TQGIO(const char* OPTION, int64_t OPTION_len, int32_t* VALUE, int32_t* ERR);
TQ_EXPORT void TQCIO(const char* OPTION, int64_t OPTION_len, int32_t* VALUE, int32_t* ERR);
TQ_EXPORT void TQOPEN(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR);
TQ_EXPORT void TQCLOS(int32_t* UNIT, int32_t* ERR);
TQ_EXPORT void TQWSTR(const char* OPTION, int64_t OPTION_len, const char* TEXT, int64_t TEXT_len,
                      int32_t* ERR);

/* Transparent data-files. */
TQ_EXPORT void TQOPNT(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR);
TQ_EXPORT void TQRCST(int32_t* ERR);
TQ_EXPORT void TQGTRH(int32_t* VER, char* NWP, int64_t NWP_len, int32_t* VNW, int32_t* DTC, char* REM,
                      int64_t REM_len, int32_t* ERR);

/* Configuration options: electron constraint (E) and stream properties (S). */
TQ_EXPORT void TQCONF(const char* OPTION, int64_t OPTION_len, int32_t* VALUEA, int32_t* VALUEB,
                      int32_t* VALUEC, int32_t* ERR);

/* Conditions and targets; NUMCON is a species index, or 7071 for the others. */
TQ_EXPORT void TQSETC(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC,
                      double* VAL, int32_t* NUMCON, int32_t* ERR);
TQ_EXPORT void TQREMC(int32_t* NUMCON, int32_t* ERR);

/* Streams: VALS of TQSTTP are (temperature, pressure). */
TQ_EXPORT void TQSTTP(const char* IDENTS, int64_t IDENTS_len, double* VALS, int32_t* ERR);
TQ_EXPORT void TQSTCA(const char* IDENTS, int64_t IDENTS_len, int32_t* INDEXP, int32_t* INDEXC,
                      double* VAL, int32_t* ERR);
TQ_EXPORT void TQSTEC(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, double* VAL,
                      int32_t* ERR);
TQ_EXPORT void TQSTRM(const char* IDENTS, int64_t IDENTS_len, int32_t* ERR);
/* Property CP, H, S, G or V of one stream at its own T and P, current units. */
TQ_EXPORT void TQSTXP(const char* IDENTS, int64_t IDENTS_len, const char* OPTION, int64_t OPTION_len,
                      double* VAL, int32_t* ERR);

/* Calculations: OPTION names the target or map variable, VALS holds two
   doubles; TQMAP and TQMAPL return ICONT = minus the calculation state. */
TQ_EXPORT void TQCE(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS,
                    int32_t* ERR);
TQ_EXPORT void TQCEL(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS,
                     int32_t* ERR);
TQ_EXPORT void TQCEN(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS,
                     int32_t* ERR);
TQ_EXPORT void TQCENL(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS,
                      int32_t* ERR);
TQ_EXPORT void TQMAP(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS,
                     int32_t* ICONT, int32_t* ERR);
TQ_EXPORT void TQMAPL(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS,
                      int32_t* ICONT, int32_t* ERR);

/* Saved start estimates: the equilibrium amounts kept under a name. */
TQ_EXPORT void TQYSAV(const char* NAME, int64_t NAME_len, int32_t* ERR);
TQ_EXPORT void TQYGET(const char* NAME, int64_t NAME_len, int32_t* ERR);

/* Limits of the target variables, in bar, dm3 and K. */
TQ_EXPORT void TQCLIM(const char* OPTION, int64_t OPTION_len, double* VAL, int32_t* ERR);

/* Results: TQGETR reads a calculated result selected by option and two
   indices into VALS; TQGTLC a site fraction, TQBOND a pair or quadruplet
   fraction, TQGDPC a standard-state property of one constituent. */
TQ_EXPORT void TQGETR(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXX,
                      double* VALS, int32_t* ERR);
TQ_EXPORT void TQGTLC(int32_t* INDEXP, int32_t* INDEXS, int32_t* INDEXC, double* VALUE, int32_t* ERR);
TQ_EXPORT void TQBOND(int32_t* INDEXP, int32_t* I1, int32_t* I2, int32_t* I3, int32_t* I4, double* VALUE,
                      int32_t* ERR);
TQ_EXPORT void TQGDPC(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC,
                      double* VALUE, int32_t* ERR);

/* Settings listing on the LIST unit. */
TQ_EXPORT void TQSHOW(int32_t* ERR);

/* Array sizes. */
TQ_EXPORT void TQSIZE(int32_t* NA, int32_t* NB, int32_t* NC, int32_t* ND, int32_t* NE, int32_t* NF,
                      int32_t* NG, int32_t* NH, int32_t* NI, int32_t* NJ, int32_t* NK, int32_t* ERR);
TQ_EXPORT void TQUSED(int32_t* NA, int32_t* NB, int32_t* NC, int32_t* ND, int32_t* NE, int32_t* NF,
                      int32_t* NG, int32_t* NH, int32_t* NI, int32_t* NJ, int32_t* NK, int32_t* ERR);
TQ_EXPORT void TQNSIZ(int32_t* N1, int32_t* N2, int32_t* N3, int32_t* N4, int32_t* N5, int32_t* N6,
                      int32_t* N7, int32_t* N8, int32_t* N9, int32_t* N10, int32_t* N11, int32_t* N12,
                      int32_t* N13, int32_t* N14, int32_t* ERR);
TQ_EXPORT void TQNUSE(int32_t* N1, int32_t* N2, int32_t* N3, int32_t* N4, int32_t* N5, int32_t* N6,
                      int32_t* N7, int32_t* N8, int32_t* N9, int32_t* N10, int32_t* N11, int32_t* N12,
                      int32_t* N13, int32_t* N14, int32_t* ERR);

/* System units. */
TQ_EXPORT void TQGSU(const char* OPTION, int64_t OPTION_len, char* UNIT, int64_t UNIT_len,
                     int32_t* ERR);
TQ_EXPORT void TQCSU(const char* OPTION, int64_t OPTION_len, const char* UNIT, int64_t UNIT_len,
                     int32_t* ERR);

/* Loading data-files. */
TQ_EXPORT void TQOPNA(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR);
TQ_EXPORT void TQOPNB(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR);
TQ_EXPORT void TQRFIL(int32_t* ERR);
TQ_EXPORT void TQRBIN(int32_t* ERR);
/* Writing the loaded system as a text data-file. */
TQ_EXPORT void TQWASC(const char* FILE, int64_t FILE_len, int32_t* ERR);

/* Phases and phase constituents. */
TQ_EXPORT void TQMODL(int32_t* PH, char* MODEL, int64_t MODEL_len, int32_t* ERR);
TQ_EXPORT void TQINP(const char* NAME, int64_t NAME_len, int32_t* PH, int32_t* ERR);
TQ_EXPORT void TQGNP(int32_t* PH, char* NAME, int64_t NAME_len, int32_t* ERR);
TQ_EXPORT void TQNOP(int32_t* N, int32_t* ERR);
TQ_EXPORT void TQINPC(const char* NAME, int64_t NAME_len, int32_t* PH, int32_t* PC, int32_t* ERR);
TQ_EXPORT void TQGNPC(int32_t* PH, int32_t* PC, char* NAME, int64_t NAME_len, int32_t* ERR);
TQ_EXPORT void TQPCIS(int32_t* PH, int32_t* PC, int32_t* FLAG, int32_t* ERR);
TQ_EXPORT void TQNOPC(int32_t* PH, int32_t* N, int32_t* ERR);
TQ_EXPORT void TQSTPC(int32_t* PH, int32_t* PC, double* STOI, double* WMASS, int32_t* ERR);
TQ_EXPORT void TQCHAR(int32_t* PH, int32_t* PC, double* CHARGE, int32_t* ERR);

/* System components. */
TQ_EXPORT void TQINSC(const char* NAME, int64_t NAME_len, int32_t* INDEXS, int32_t* ERR);
TQ_EXPORT void TQGNSC(int32_t* INDEXS, char* NAME, int64_t NAME_len, int32_t* ERR);
TQ_EXPORT void TQCNSC(int32_t* INDEXS, const char* NAME, int64_t NAME_len, int32_t* ERR);
TQ_EXPORT void TQNOSC(int32_t* N, int32_t* ERR);
TQ_EXPORT void TQSTSC(int32_t* INDEXS, double* STOI, double* WMASS, int32_t* ERR);
/* NAMES: one name per system component, each NAMES_len characters, back to back. */
TQ_EXPORT void TQCSC(const char* NAMES, int64_t NAMES_len, int32_t* ERR);

/* Sublattices and their constituents. */
TQ_EXPORT void TQINLC(const char* NAME, int64_t NAME_len, int32_t* PH, int32_t* SL, int32_t* LC, int32_t* ERR);
TQ_EXPORT void TQGNLC(int32_t* PH, int32_t* SL, int32_t* LC, char* NAME, int64_t NAME_len, int32_t* ERR);
TQ_EXPORT void TQNOSL(int32_t* PH, int32_t* NSL, int32_t* ERR);
TQ_EXPORT void TQNOLC(int32_t* PH, int32_t* SL, int32_t* N, int32_t* ERR);

/* Status of phases and phase constituents: ENTERED, DORMANT, ELIMINATED. */
TQ_EXPORT void TQGSP(int32_t* PH, char* STATUS, int64_t STATUS_len, int32_t* ERR);
TQ_EXPORT void TQCSP(int32_t* PH, const char* STATUS, int64_t STATUS_len, int32_t* ERR);
TQ_EXPORT void TQGSPC(int32_t* PH, int32_t* PC, char* STATUS, int64_t STATUS_len, int32_t* ERR);
TQ_EXPORT void TQCSPC(int32_t* PH, int32_t* PC, const char* STATUS, int64_t STATUS_len, int32_t* ERR);

/* Thermodynamic data of phase constituents (text data-files). */
TQ_EXPORT void TQGDAT(int32_t* INDEXP, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len, int32_t* INDEXR,
                      int32_t* NVALV, double* VALS, int32_t* ERR);
TQ_EXPORT void TQCDAT(int32_t* I1, int32_t* I2, int32_t* I3, int32_t* I4, int32_t* I5, double* VAL, int32_t* ERR);

/* Ternary exceptions. */
TQ_EXPORT void TQNEXC(int32_t* INDEXP, int32_t* NEXC, int32_t* ERR);
TQ_EXPORT void TQEKTM(int32_t* INDEXP, int32_t* INDEXE, int32_t* INDEXN, int32_t* INDEXT, int32_t* INDEXA,
                      int32_t* ERR);

/* Named functions of the function block. */
TQ_EXPORT void TQNFCT(int32_t* NFUNC, int32_t* ERR);
TQ_EXPORT void TQLFCT(int32_t* NFUNC, char* NAMES, int64_t NAMES_len, int32_t* LENGTHS, int32_t* ERR);
TQ_EXPORT void TQIFCT(int32_t* INDEXF, char* NAME, int64_t NAME_len, int32_t* LGTFCT, int32_t* ERR);
TQ_EXPORT void TQEFCT(int32_t* INDEXF, int32_t* NOEXPR, int32_t* ERR);
TQ_EXPORT void TQGFCT(int32_t* INDEXF, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len, int32_t* INDEXR,
                      int32_t* NOVALS, double* VALUES, int32_t* ERR);
TQ_EXPORT void TQCFCT(int32_t* INDEXF, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len, int32_t* INDEXR,
                      int32_t* INDEXX, double* VALUE, int32_t* ERR);

/* Function sums of constituents. */
TQ_EXPORT void TQGSUM(int32_t* INDEXP, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len, int32_t* NOVALS,
                      double* VALS, char* CHRFCT, int64_t CHRFCT_len, int32_t* ERR);
TQ_EXPORT void TQCSUM(int32_t* INDEXP, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len, int32_t* NVAL,
                      double* VALUE, int32_t* ERR);

/* Excess parameters; VALA of TQGPAR has 20 rows (one per expression). */
TQ_EXPORT void TQNPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* NPAR, int32_t* ERR);
TQ_EXPORT void TQLPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* NOPAR, char* CHRPAR,
                      int64_t CHRPAR_len, int32_t* LGTPAR, int32_t* ERR);
TQ_EXPORT void TQIPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* INDEXX, char* CHRPAR,
                      int64_t CHRPAR_len, int32_t* LGTPAR, int32_t* NOEXPR, int32_t* ERR);
TQ_EXPORT void TQGPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* INDEXX, int32_t* NOEXPR,
                      int32_t* NVALA, double* VALA, int32_t* ERR);
TQ_EXPORT void TQAPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* NCODE, int32_t* INDICES,
                      int32_t* NEXPR, int32_t* ERR);

/* User-model hooks, called by the excess evaluation for phases of the user
   model codes (US.., USG gas). The hooks delivered with the engine return at
   once; a user model replaces them. */
TQ_EXPORT void USERGP(int32_t* N, int32_t* K1, int32_t* K2, int32_t* K3, int32_t* K4, double* L, double* P,
                      double* T, double* G0, double* VOL, double* X, double* CHARGE, char* MODEL, int64_t MODEL_len,
                      int32_t* NCON, double* SLOPE_FACTORS, double* IONIC, double* MOLALITY, double* OUT1, double* MU,
                      double* OUT2);
TQ_EXPORT void USERGX(int32_t* N, int32_t* K1, int32_t* K2, int32_t* K3, int32_t* K4, double* L, double* P,
                      double* T, double* G0, double* VOL, double* X, char* MODEL, int64_t MODEL_len, int32_t* NCON,
                      double* GINT, double* DG);
TQ_EXPORT void USERGG(int32_t* I, int32_t* J, double* P, double* T, double* X, double* C5, double* C7, double* C8,
                      double* C9, double* C6, char* MODEL, int64_t MODEL_len, int32_t* NGAS, double* OUT);

#ifdef __cplusplus
}
#endif

#endif /* THERMOCORE_H */
