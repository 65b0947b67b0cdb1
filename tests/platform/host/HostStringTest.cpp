// Host texts cross the boundary as malloc'ed blocks; these helpers must never
// leak a block nor free one twice.
#include "platform/host/HostString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace kx::host {
namespace {

const char* g_answer = nullptr; // what the fake GetVariable stores (nullptr: NULL)
bool g_throw = false;
char* g_lastBlock = nullptr;

void FakeGetVariable(const char*, char** result) {
    *result = g_answer ? strdup(g_answer) : nullptr;
    g_lastBlock = *result;
    if (g_throw) {
        throw std::runtime_error("host failure"); // after storing: the block must still go
    }
}

TEST(HostString, SetReplacesAndFreeClears) {
    char* var = nullptr;
    SetHostString(&var, "first");
    ASSERT_NE(var, nullptr);
    EXPECT_STREQ(var, "first");
    SetHostString(&var, std::string_view("sec\0ond", 7)); // an embedded NUL ends the C text
    EXPECT_EQ(std::memcmp(var, "sec\0ond", 8), 0);
    SetHostString(&var, "");
    EXPECT_STREQ(var, "");
    FreeHostString(&var);
    EXPECT_EQ(var, nullptr);
    FreeHostString(&var); // NULL stays NULL
    FreeHostString(nullptr);
    EXPECT_EQ(TakeHostString(&var), "");
}

TEST(HostString, TakeCopiesAndReleases) {
    char* var = strdup("value");
    EXPECT_EQ(TakeHostString(&var), "value");
    EXPECT_EQ(var, nullptr);
}

TEST(HostString, GetHostVariableReadsNullAndMissingCallbackAsEmpty) {
    struct Case {
        const char* answer;
        const char* text;
    };
    const Case cases[] = {{"abc", "abc"}, {nullptr, ""}, {"", ""}, {"ünï", "ünï"}};
    for (const Case& c : cases) {
        g_answer = c.answer;
        EXPECT_EQ(GetHostVariable(&FakeGetVariable, "[X]"), c.text);
    }
    EXPECT_EQ(GetHostVariable(nullptr, "[X]"), "");
}

TEST(HostString, GetHostVariablePassesACallbackFailureOn) {
    g_answer = "abc";
    g_throw = true;
    EXPECT_THROW(GetHostVariable(&FakeGetVariable, "[X]"), std::runtime_error);
    g_throw = false;
}

} // namespace
} // namespace kx::host
