// Transparent data-files: a header with a character substitution and a
// CRC-16, then the items of the binary variant without frames. The files are
// made here from a loaded system.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafile/crc16.hpp"
#include "datafile/transparent_header.hpp"
#include "engine_state.hpp"
#include "test_support.hpp"
#include "transparent_writer.hpp"
#include "thermocore.h"

using namespace thermocore;
namespace fs = std::filesystem;

namespace {

using test_support::message_lines;
using test_support::read_file;
using transparent_writer::Header;
using transparent_writer::header_bytes;

const std::string test_data = std::string(EQUILIX_TEST_DATA_DIR) + "/";

std::string temp_path(const std::string& name) { return (fs::temp_directory_path() / ("equilix_transparent_" + name)).string(); }

// The temporary stream is destroyed at the end of its statement, so the bytes are flushed and the
// file is closed before the path reaches the engine. A second call with the same name replaces the
// earlier file, which the Refusals loop uses for case.cst.
std::string write_temp(const std::string& bytes, const std::string& name) {
    const std::string p = temp_path(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// A failed open skips the read. The close has its own status e2, so its result cannot overwrite
// the error that the test wants to see.
int32_t load_text(const std::string& path) {
    int32_t unit = 10, err = 0, e2 = 0;
    TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
    if (err == 0) TQRFIL(&err);
    TQCLOS(&unit, &e2);
    return err;
}

// The code returned comes from either the open or the read, so a test that checks it does not show
// which of the two calls refused the file. TQCLOS runs only after a successful open.
int32_t load_transparent(const std::string& path) {
    int32_t unit = 10, err = 0, e2 = 0;
    TQOPNT(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
    if (err != 0) return err;
    TQRCST(&err);
    TQCLOS(&unit, &e2);
    return err;
}

// --- Making a transparent file ------------------------------------------------

// The body: the items of the binary variant in the reader's order, for the
// systems these tests use (Gibbs-energy coefficients, no model data).
struct Body {
    std::string b;
    // These are cumulative offsets into b, not lengths. The 78-byte title makes the first entry
    // 78, and framed() takes differences to get the lengths back. The unframed body ignores them.
    std::vector<std::size_t> ends;  // where each record of the binary variant ends
    void end() { ends.push_back(b.size()); }
    // The binary variant: every record between length frames.
    std::string framed() const {
        std::string out;
        std::size_t at = 0;
        for (std::size_t e : ends) {
            // The same length goes before and after the record, so the 78-byte title takes 4 + 78
            // + 4 = 86 bytes in the framed form.
            const int32_t n = static_cast<int32_t>(e - at);
            std::string len(reinterpret_cast<const char*>(&n), 4);
            out += len + b.substr(at, e - at) + len;
            at = e;
        }
        return out;
    }
    // Writes the low byte first. The cast to unsigned makes the shifts well defined for negative
    // values: 258 gives 02 01 00 00, and -1 gives four FF bytes.
    void i(int32_t v) { for (int k = 0; k < 4; ++k) b += static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF); }
    void d(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int k = 0; k < 8; ++k) b += static_cast<char>((u >> (8 * k)) & 0xFF);
    }
    // Text fields have no length of their own in the file, so s is cut or padded with blanks to
    // exactly n bytes. A field one byte off would shift all the items after it.
    void t(std::string_view s, std::size_t n) {
        std::string f(s.substr(0, std::min(n, s.size())));
        f.resize(n, ' ');
        b += f;
    }
};

// Reads the engine's global tables, so the system to be written must be loaded at the time of the
// call. The order of the calls is the file layout. The end() calls change nothing unless framed is
// true.
std::string body_bytes(int32_t phase_count_sign = 1, bool framed = false) {
    Body o;
    o.t(DATAFILE_TITLE.view(), 78);
    o.end();
    o.i(NUM_ELEMENTS);
    o.i(phase_count_sign * NUM_SOLUTION_PHASES);
    // Runs one past the number of solution phases, so the list holds NUM_SOLUTION_PHASES + 1
    // counts.
    for (int32_t p = 1; p <= NUM_SOLUTION_PHASES + 1; ++p) o.i(PHASE_NPCON(p));
    o.end();
    for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) o.t(SPECIES_NAMES(NUM_SPECIES + e).view(), 25);
    o.end();
    for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) o.d(MOLAR_MASS(NUM_SPECIES + e));
    o.end();
    o.i(GIBBS_TERM_COUNT);
    for (int j = 1; j <= GIBBS_TERM_COUNT; ++j) o.i(GIBBS_TERM_LIST(j));
    o.end();
    o.i(EXCESS_COEFF_COUNT);
    for (int j = 1; j <= EXCESS_COEFF_COUNT; ++j) o.i(EXCESS_COEFF_LIST(j));
    o.end();
    // Phases above NUM_SOLUTION_PHASES get no name or model record; their species follow directly.
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        if (p <= NUM_SOLUTION_PHASES) {
            o.t(PHASE_NAMES(p).view().substr(1), static_cast<std::size_t>(NAME_FIELD_WIDTH));
            o.end();
            o.t(MODEL_CODE(p).view().substr(1), 6);
            o.end();
            // A phase with several constituents and a model other than " ID" would need model data
            // that this writer does not produce. Throwing fails the test at once instead of
            // leaving a body with a gap in it.
            if (PHASE_NPCON(p) > 1 && MODEL_CODE(p).view().substr(0, 3) != " ID") throw std::logic_error("model data");
        }
        for (int32_t s = PHASE_FIRST(p); s <= PHASE_LAST(p); ++s) {
            std::string name(SPECIES_NAMES(s).view().substr(0, static_cast<std::size_t>(NAME_FIELD_WIDTH)));
            name += SPECIES_NAMES(s).at(29);
            o.t(name, name.size());
            // Species of " ID" phases have a name record of text alone; for the others two numbers
            // follow the name in the same record. LoadsAndReportsTheHeader checks that the second
            // one survives the round trip.
            if (MODEL_CODE(p).view().substr(0, 3) != " ID") {
                o.d(NAME_LINE_VALUE_1(s));
                o.d(NAME_LINE_VALUE_2(s));
            }
            o.end();
            o.i(SPECIES_CODE(s));
            o.i(CP_RANGE_COUNT(s));
            for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) o.d(STOICHIOMETRY(s, e));
            o.end();
            if (GIBBS_DATA_TYPE(s) > 6 || SPECIES_CODE(s) != SPECIES_TYPE_CODE(s)) throw std::logic_error("data type");
            for (int32_t f = CP_RANGE_FIRST(s); f < CP_RANGE_FIRST(s) + CP_RANGE_COUNT(s); ++f) {
                o.d(RANGE_TMAX(f));
                for (int c = 1; c <= GIBBS_TERM_COUNT; ++c) o.d(GIBBS_COEFFS(f, c));
                o.end();
                // Data types below 4 have no record of extra terms, so not even a zero count is
                // written for them.
                if (GIBBS_DATA_TYPE(s) < 4) continue;
                o.i(EXTRA_TERM_COUNT(f));
                for (int j = 1; j <= EXTRA_TERM_COUNT(f); ++j) {
                    // Extra coefficients are stored behind the first six, so extra term 1 is
                    // column 7. Its exponent has a separate table that is indexed by j alone.
                    o.d(GIBBS_COEFFS(f, 6 + j));
                    o.d(EXTRA_EXPONENT(f, j));
                }
                o.end();
            }
        }
    }
    return framed ? o.framed() : o.b;
}

// Header and body of the system loaded now; sizes from TQUSED.
struct Made {
    Header header;
    std::string body;
};
Made make_from_loaded() {
    Made m;
    // s points into the header, so TQUSED stores the eleven sizes directly where header_bytes will
    // find them. Sizes and body must come from the same loaded system, because a size that differs
    // is refused with 156.
    int32_t* s = m.header.sizes;
    int32_t err = 0;
    TQUSED(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8], &s[9], &s[10], &err);
    m.body = body_bytes();
    return m;
}

std::string trimmed(const char* p, std::size_t n) {
    std::string s(p, n);
    // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string phase_name(int32_t ph) {
    char name[40];
    int32_t err = 0;
    TQGNP(&ph, name, 40, &err);
    return trimmed(name, 40);
}

// Every test starts from an initialised engine that holds the small text system, with that
// system's header and body kept in made. Tests then alter copies of made, so one correct file is
// the base of all the variants.
class Transparent : public ::testing::Test {
protected:
    void SetUp() override {
        int32_t err = 0;
        TQAHS(&err);
        int32_t quiet = 0;
        TQCIO("ERROR", 5, &quiet, &err);
        // A failed assertion leaves SetUp here, so the body is not built from tables that hold no
        // system.
        ASSERT_EQ(load_text(test_data + "transparent_mini.dat"), 0) << message_lines();
        made = make_from_loaded();
    }
    Made made;
};

}  // namespace

TEST_F(Transparent, LoadsAndReportsTheHeader) {
    const std::string path = write_temp(header_bytes(made.header) + made.body, "good.cst");
    // Refusals depends on this length: it swaps bytes 894 and 895, the last two of the header, to
    // reverse the checksum.
    ASSERT_EQ(header_bytes(made.header).size(), 896u);
    int32_t err = 0;
    // Clears the text load done by SetUp, so the values checked below must come from the
    // transparent file.
    TQAHS(&err);
    ASSERT_EQ(load_transparent(path), 0) << message_lines();
    EXPECT_EQ(LIBRARY_STATE, 2);
    EXPECT_EQ(DATAFILE_KIND, 1);
    EXPECT_FALSE(ASCII_DATA_LOADED);
    int32_t n = 0;
    TQNOP(&n, &err);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(phase_name(2), "LIQUID");
    EXPECT_EQ(phase_name(5), "A(s)");
    EXPECT_DOUBLE_EQ(NAME_LINE_VALUE_2(PHASE_FIRST(2)), 0.25);

    int32_t ver = -1, vnw[3] = {}, dtc[6] = {};
    char nwp[50], rem[90];
    TQGTRH(&ver, nwp, 50, vnw, dtc, rem, 90, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(ver, 1);
    EXPECT_EQ(std::string(nwp, 50), std::string("Equilix test writer").append(31, ' '));
    EXPECT_EQ(std::string(rem, 90), std::string("made by the tests").append(73, ' '));
    EXPECT_EQ(vnw[0] * 100 + vnw[1] * 10 + vnw[2], 123);
    EXPECT_EQ(dtc[0], 2024);
    EXPECT_EQ(dtc[5], 9);

    // The header stays reported after initialisation and a text load; the
    // text writer refuses a transparent load.
    EXPECT_EQ(load_transparent(path), 0);
    TQWASC(temp_path("out.dat").c_str(), static_cast<int64_t>(temp_path("out.dat").size()), &err);
    EXPECT_EQ(err, 1000);
    TQAHS(&err);
    ASSERT_EQ(load_text(test_data + "transparent_mini.dat"), 0);
    // Set back to -1 so that the 1 expected below must come from the call. The text buffers are
    // shorter this time, and the name is cut to their ten characters.
    ver = -1;
    TQGTRH(&ver, nwp, 10, vnw, dtc, rem, 10, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(ver, 1);
    EXPECT_EQ(std::string(nwp, 10), "Equilix te");
}

TEST_F(Transparent, BodyDetails) {
    // A negated phase count is accepted in the body; sizes 4 and 5 are not
    // compared; version 0 and negative versions are accepted.
    Header h = made.header;
    h.sizes[3] = 77;
    h.sizes[4] = 5;
    h.version = -3;
    // The header is built after the edits, so its checksum fits the changed fields and the load is
    // judged on the fields themselves.
    const std::string negated = write_temp(header_bytes(h) + body_bytes(-1), "negated.cst");
    EXPECT_EQ(load_transparent(negated), 0) << message_lines();
    // A body cut short fails like a binary load: state 1, store not valid.
    const std::string cut = write_temp(header_bytes(made.header) + made.body.substr(0, made.body.size() - 10), "cut.cst");
    // The ten bytes removed are not a whole number of 4-byte or 8-byte items, so the body stops
    // inside a number. Unlike the header errors in Refusals, this failure costs the system loaded
    // before: the state falls to 1.
    EXPECT_EQ(load_transparent(cut), 110) << message_lines();
    EXPECT_NE(message_lines().find("TQRBIN"), std::string::npos);
    EXPECT_EQ(LIBRARY_STATE, 1);
    EXPECT_EQ(DATAFILE_KIND, 1);
    int32_t ver = 0, vnw[3], dtc[6], err = 0;
    char nwp[40], rem[80];
    TQGTRH(&ver, nwp, 40, vnw, dtc, rem, 80, &err);
    EXPECT_EQ(err, 150);
}

TEST_F(Transparent, Refusals) {
    const std::string good = header_bytes(made.header);
    Header too_big = made.header;
    too_big.sizes[0] = 7001;
    Header other_size = made.header;
    other_size.sizes[1] += 1;
    Header version2 = made.header;
    version2.version = 2;
    std::string wrong_magic = good;
    // The strings edited from here on keep the old checksum. This one still gives 161 and not 155,
    // so the magic is judged before the checksum.
    wrong_magic[3] = 'X';
    std::string reserved_changed = good;
    reserved_changed[500] = 'x';
    std::string remark_changed = good;
    remark_changed[800] ^= 1;
    std::string swapped = good;
    // This case needs the two checksum bytes to be different; with equal bytes the swap would
    // leave a correct file.
    std::swap(swapped[894], swapped[895]);

    struct Case {
        const char* what;
        std::string bytes;
        int32_t err;
        int32_t state_after;  // 2: the system loaded before (or the new one) stays
    };
    const Case cases[] = {
        {"empty file", "", 161, 2},
        {"short file", "CS", 161, 2},
        {"wrong magic", wrong_magic + made.body, 161, 2},
        {"version 2", header_bytes(version2) + made.body, 162, 2},
        {"reserved byte", reserved_changed + made.body, 155, 2},
        {"remark byte", remark_changed + made.body, 155, 2},
        {"checksum high byte first", swapped + made.body, 155, 2},
        {"header cut", good.substr(0, 600), 155, 2},
        {"size above its limit", header_bytes(too_big) + made.body, 160, 2},
        {"size differs", header_bytes(other_size) + made.body, 156, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // A good file is loaded first, so each case shows two effects of a refusal: the loaded
        // system stays, but the header reported before is gone and TQGTRH gives 150.
        ASSERT_EQ(load_transparent(write_temp(header_bytes(made.header) + made.body, "first.cst")), 0);
        EXPECT_EQ(load_transparent(write_temp(c.bytes, "case.cst")), c.err) << message_lines();
        EXPECT_EQ(LIBRARY_STATE, c.state_after);
        int32_t ver = 0, vnw[3], dtc[6], err = 0;
        char nwp[40], rem[80];
        TQGTRH(&ver, nwp, 40, vnw, dtc, rem, 80, &err);
        EXPECT_EQ(err, 150);
    }
    SetUp();
    EXPECT_EQ(load_transparent(write_temp(header_bytes(too_big) + made.body, "big.cst")), 160);
    EXPECT_NE(message_lines().find("The thermochemical system is too big (NA = 7001, max: 7000)"), std::string::npos)
        << message_lines();

    // Files that cannot be opened, and a changed body byte that the checksum
    // does not cover.
    int32_t unit = 10, err = 0;
    const std::string missing = temp_path("missing.cst");
    TQOPNT(missing.data(), static_cast<int64_t>(missing.size()), &unit, &err);
    EXPECT_EQ(err, 107);
    std::string body = made.body;
    // The last byte of a little-endian double holds its sign and upper exponent bits, so this flip
    // changes the number greatly and the load still succeeds.
    body[body.size() - 1] ^= 0x01;  // last coefficient of A(s)
    EXPECT_EQ(load_transparent(write_temp(good + body, "body.cst")), 0) << message_lines();
}

TEST(TransparentState, NeedsAnInitialisedEngine) {
    int32_t err = 0;
    // Sets the state directly, because the fixture would have initialised the engine. The TQAHS at
    // the end gives later tests an initialised engine again.
    LIBRARY_STATE = 0;
    TQRCST(&err);
    EXPECT_EQ(err, 101);
    int32_t ver = 0, vnw[3], dtc[6];
    char nwp[40], rem[80];
    TQGTRH(&ver, nwp, 40, vnw, dtc, rem, 80, &err);
    EXPECT_EQ(err, 101);
    TQAHS(&err);
}

// The same items with length frames make a binary data-file; the text writer
// refuses a system loaded from it.
TEST_F(Transparent, BinaryLoadCannotBeWrittenAsText) {
    const std::string bin = write_temp(body_bytes(1, true), "framed.bin");
    int32_t unit = 10, err = 0, e2 = 0;
    TQOPNB(bin.data(), static_cast<int64_t>(bin.size()), &unit, &err);
    ASSERT_EQ(err, 0);
    TQRBIN(&err);
    TQCLOS(&unit, &e2);
    ASSERT_EQ(err, 0) << message_lines();
    const std::string out = temp_path("from_binary.dat");
    // Removes a file left by an earlier run; otherwise the last check could not tell whether the
    // refused call had created one.
    fs::remove(out);
    TQWASC(out.data(), static_cast<int64_t>(out.size()), &err);
    EXPECT_EQ(err, 1000);
    EXPECT_NE(message_lines().find("An ASCII data-file must be read first"), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
}
