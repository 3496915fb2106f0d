#pragma once

#include <string>

namespace qentest {

// A 1024-bit RSA key pair made once per test program, in the decimal texts
// that g_crypt takes.
struct TestRsaKey
{
    std::string n;
    std::string e;
    std::string d;
    std::string p;
    std::string q;

    static const TestRsaKey& get();
    // Both halves into g_crypt, so that tests can also decrypt.
    static void install();
};

}
