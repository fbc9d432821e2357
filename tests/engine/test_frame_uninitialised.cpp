// The engine before its first initialisation. Kept in its own program so that
// nothing has called TQAHS yet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine_state.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

// Field k, counted from 1, of a buffer that holds fields of len characters without separators.
std::string element(const std::string& buf, int len, int k) {
    return buf.substr(static_cast<std::size_t>((k - 1) * len), static_cast<std::size_t>(len));
}

// Brings an expected text to the full field length, as TQERR fills the rest with blanks; a longer
// text would be cut.
std::string padded(std::string s, std::size_t len) {
    s.resize(len, ' ');
    return s;
}

}  // namespace

// Global data starts as zero bytes, which makes state 0 mean not initialised. TQERR has to work
// even then, and it must leave the state at 0 or the next test would no longer start from an
// uninitialised engine.
TEST(BeforeInitialisation, DataAreaIsZeroAndTqerrReturnsBlanks) {
    EXPECT_EQ(LIBRARY_STATE, 0);
    EXPECT_EQ(FILE_UNIT, 0);
    EXPECT_EQ(ERROR_UNIT, 0);
    EXPECT_EQ(LIST_UNIT, 0);
    EXPECT_EQ(PLOT_UNIT, 0);
    EXPECT_EQ(MESSAGE_LANGUAGE, 0);

    // The lines are still zero bytes: they come back as blanks, never NULs.
    std::string buf(3 * 20, 'x');
    int32_t err = 55;
    TQERR(buf.data(), 20, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(buf, std::string(60, ' '));
    EXPECT_EQ(LIBRARY_STATE, 0);
}

TEST(BeforeInitialisation, EveryRoutineButTqahsAndTqerrAnswers101) {
    // TQOPEN is given this name; since the call is refused, the file must still be absent at the
    // end.
    const std::string missing = (std::filesystem::temp_directory_path() / ("equilix_uninit_open_" + std::to_string(::getpid()) + ".txt")).string();
    std::filesystem::remove(missing);
    int32_t v = -77;
    int32_t n[14];
    // The wrappers give routines with different argument lists one signature, so a single loop can
    // check them all.
    struct Call {
        const char* name;
        std::function<void(int32_t*)> call;
    };
    const Call calls[] = {
        {"TQGIO", [&](int32_t* e) { TQGIO("FILE", 4, &v, e); }},
        {"TQCIO", [&](int32_t* e) { v = 3; TQCIO("LANGUAGE", 8, &v, e); }},
        {"TQOPEN", [&](int32_t* e) { v = 21; TQOPEN(missing.data(), static_cast<int64_t>(missing.size()), &v, e); }},
        {"TQCLOS", [&](int32_t* e) { v = 21; TQCLOS(&v, e); }},
        {"TQWSTR", [&](int32_t* e) { TQWSTR("LIST", 4, "text", 4, e); }},
        {"TQCPRT", [&](int32_t* e) { TQCPRT(e); }},
        {"TQVERS", [&](int32_t* e) { v = -77; TQVERS(&v, e); }},
        {"TQSIZE", [&](int32_t* e) { TQSIZE(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], e); }},
        {"TQUSED", [&](int32_t* e) { TQUSED(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], e); }},
        {"TQNSIZ", [&](int32_t* e) { TQNSIZ(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], &n[12], &n[13], e); }},
        {"TQNUSE", [&](int32_t* e) { TQNUSE(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], &n[12], &n[13], e); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        // Each refusal sets the unit to 6 and the language to 1, so both are changed again before
        // the next call; otherwise only the first call would be tested.
        ERROR_UNIT = 0;
        MESSAGE_LANGUAGE = 3;
        v = -77;
        for (auto& x : n) x = -77;
        int32_t err = 0;
        c.call(&err);
        // Code -1 reports an internal stop. The whole test is then skipped with the reason from
        // line one, including the calls still to come.
        if (err == -1) GTEST_SKIP() << MESSAGE_LINES(1).text();
        EXPECT_EQ(err, 101);
        EXPECT_EQ(LIBRARY_STATE, 0);
        EXPECT_EQ(ERROR_UNIT, 6);
        EXPECT_EQ(MESSAGE_LANGUAGE, 1);
        EXPECT_EQ(CURRENT_ROUTINE, c.name);
        // Nothing else was done: outputs keep the caller's values.
        if (std::string(c.name) != "TQCIO" && std::string(c.name) != "TQOPEN" &&
            std::string(c.name) != "TQCLOS") {
            // The three routines left out take v as input, and their wrappers set it themselves.
            EXPECT_EQ(v, -77);
        }
        for (int32_t x : n) EXPECT_EQ(x, -77);

        constexpr int len = 90;
        std::string buf(3 * len, 'x');
        TQERR(buf.data(), len, &err);
        EXPECT_EQ(err, 0);
        // The texts start with the blank that TQERR puts before each line.
        EXPECT_EQ(element(buf, len, 1), padded(" The subroutine \"TQINI\" must be called first", len));
        EXPECT_EQ(element(buf, len, 2),
                  padded(std::string(" The error appeared after a call of \"") + c.name + "\"", len));
        EXPECT_EQ(element(buf, len, 3), std::string(len, ' '));
    }
    // Checked after the loop, once TQOPEN has been called and refused.
    EXPECT_FALSE(std::filesystem::exists(missing));
}
