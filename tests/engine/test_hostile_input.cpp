// Damaged data-files and values no caller should pass: each is refused with
// an error, nothing is written outside a table, and no more memory is taken
// than the file can fill.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;
namespace fs = std::filesystem;

// gcc, once it inlines the operators below into the test framework's
// factories, takes the pair for a mismatch of new and free: both sides use
// malloc and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// The largest single allocation of the program, to show that a reader takes
// no more memory than a file can fill.
namespace {
std::atomic<std::size_t> g_largest_allocation{0};
}
void* operator new(std::size_t n) {
    std::size_t seen = g_largest_allocation.load();
    while (n > seen && !g_largest_allocation.compare_exchange_weak(seen, n)) {
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using test_support::message_lines;

const std::string shared_data = std::string(EQUILIX_SHARED_DIR) + "/data/";

std::string temp_path(const std::string& name) {
    return (fs::temp_directory_path() / ("equilix_hostile_" + std::to_string(::getpid()) + "_" + name)).string();
}

int32_t load_text(const std::string& path) {
    int32_t err = 0, unit = 10, e2 = 0;
    TQAHS(&err);
    int32_t quiet = 0;
    TQCIO("ERROR", 5, &quiet, &err);
    TQOPNA(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
    if (err != 0) return err;
    TQRFIL(&err);
    TQCLOS(&unit, &e2);
    return err;
}

// A copy of a shared data-file with line `line` (1-based, without its line
// end) replaced; empty when the line does not read `from`.
std::string damaged_copy(const std::string& file, int line, const std::string& from, const std::string& to) {
    std::ifstream in(shared_data + file, std::ios::binary);
    std::string text, out;
    int n = 0;
    bool found = false;
    while (std::getline(in, text)) {
        ++n;
        const bool cr = !text.empty() && text.back() == '\r';
        if (cr) text.pop_back();
        if (n == line && text == from) {
            text = to;
            found = true;
        }
        out += text + (cr ? "\r\n" : "\n");
    }
    if (!found) return "";
    const std::string path = temp_path(file);
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

void set_condition(const char* option, int32_t component, double value, int32_t& err) {
    int32_t phase = 0, numcon = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &phase, &component, &value,
           &numcon, &err);
}

bool have_shared() { return fs::exists(shared_data + "CO.dat"); }

}  // namespace

// One changed number that names no constituent, no sublattice member or no
// temperature function: each file loaded before and wrote outside a table
// (or stored the number) when calculated.
TEST(HostileInput, IndicesOutsideThePhaseAreRefused) {
    if (!have_shared()) GTEST_SKIP() << "shared data-files not found";
    struct Case {
        const char* file;
        int line;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        // index count of an ionic term 3 -> 1
        {"FeMnCaS-1.dat", 169, "    3", "    1"},
        // a constituent index -1 in a quasichemical term
        {"NobleMetals-Kaye.dat", 492, "   1   4   1   1 -46276.998     0.00000000     0.00000000     0.00000000",
         "   1  -1   1   1 -46276.998     0.00000000     0.00000000     0.00000000"},
        // term-list entries that name no temperature function
        {"CO.dat", 5, "   6   1   2   3   4   5   6", "   6   1   2   3  -1   5   6"},
        {"HO.dat", 6, "   6   1   2   3   4   5   6", "   6   1   2   3   4   5   1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(load_text(shared_data + c.file), 0);
        const std::string path = damaged_copy(c.file, c.line, c.from, c.to);
        ASSERT_FALSE(path.empty()) << "line " << c.line << " differs";
        EXPECT_NE(load_text(path), 0);
        EXPECT_EQ(LIBRARY_STATE, 1);
        fs::remove(path);
    }
}

// A binary file of 64 bytes whose first frame claims 2^31-1 bytes.
TEST(HostileInput, BinaryFrameLongerThanTheFile) {
    std::string bytes(64, '\0');
    const int32_t huge = std::numeric_limits<int32_t>::max();
    for (int k = 0; k < 4; ++k) bytes[static_cast<std::size_t>(k)] = static_cast<char>((huge >> (8 * k)) & 0xFF);
    const std::string path = temp_path("huge_frame.bin");
    std::ofstream(path, std::ios::binary) << bytes;
    int32_t err = 0, unit = 10, e2 = 0;
    TQAHS(&err);
    TQOPNB(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
    ASSERT_EQ(err, 0);
    g_largest_allocation = 0;
    TQRBIN(&err);
    TQCLOS(&unit, &e2);
    EXPECT_NE(err, 0);
    EXPECT_LT(g_largest_allocation.load(), std::size_t{1} << 20);
    fs::remove(path);
}

// Temperatures and pressures that are not finite numbers are refused where
// they are set, with the messages of values <= 0; a component cannot lose
// its name.
TEST(HostileInput, NonFiniteConditionsAndBlankNames) {
    if (!have_shared()) GTEST_SKIP() << "shared data-files not found";
    ASSERT_EQ(load_text(shared_data + "CO.dat"), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* option;
        double value;
        int32_t err;
    };
    const Case cases[] = {{"T", nan, 510}, {"T", inf, 510}, {"T", -inf, 510},
                          {"P", nan, 509}, {"P", inf, 509}, {"VT", nan, 509}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.value));
        int32_t err = 0;
        set_condition("T", 0, 1000.0, err);
        set_condition("P", 0, 1.0, err);
        set_condition(c.option, 0, c.value, err);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(CURRENT_TEMPERATURE, 1000.0);
        EXPECT_EQ(CURRENT_PRESSURE, 1.0);
    }
    for (double t : {nan, inf}) {
        double vals[2] = {t, 1.0};
        int32_t err = 0;
        TQSTTP("feed", 4, vals, &err);
        EXPECT_EQ(err, 510);
        vals[0] = 1000.0;
        vals[1] = t;
        TQSTTP("feed", 4, vals, &err);
        EXPECT_EQ(err, 509);
    }

    int32_t c = 1, err = 0;
    char before[24], after[24];
    TQGNSC(&c, before, 24, &err);
    TQCNSC(&c, "   ", 3, &err);
    EXPECT_EQ(err, 307);
    TQCNSC(&c, "X", -1, &err);
    EXPECT_EQ(err, 307);
    TQGNSC(&c, after, 24, &err);
    EXPECT_EQ(std::string(before, 24), std::string(after, 24));
}

// A value that the text writer's field cannot hold: the file keeps its
// layout, and the writer says which constituent it could not write.
TEST(HostileInput, WriterFieldOverflowIsAnError) {
    if (!have_shared()) GTEST_SKIP() << "shared data-files not found";
    ASSERT_EQ(load_text(shared_data + "CO.dat"), 0);
    const std::string path = temp_path("overflow.dat");
    int32_t err = 0;
    TQWASC(path.c_str(), static_cast<int64_t>(path.size()), &err);
    ASSERT_EQ(err, 0) << message_lines();

    const int32_t s = PHASE_FIRST(1);
    STOICHIOMETRY(s, 1) = 1e308;
    TQWASC(path.c_str(), static_cast<int64_t>(path.size()), &err);
    EXPECT_EQ(err, 113);
    const std::string name(SPECIES_NAMES(s).text().substr(1));
    EXPECT_NE(message_lines().find("<" + name + ">"), std::string::npos) << message_lines();
    EXPECT_NE(test_support::read_file(path).find("****"), std::string::npos);
}
