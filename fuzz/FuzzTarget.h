#pragma once
// What every fuzz target defines (one file under fuzz/targets/ each): the
// function libFuzzer calls with each input when scripts/fuzz runs the target
// under the sanitizers, and that the replay driver calls with every seed and
// saved reproducer when scripts/test runs (ReplayMain.cpp).
//
// A target runs one reader of outside bytes on the input exactly as the
// program does, checks what must hold afterwards, and calls Violated (which
// aborts, so that both libFuzzer and the test see a failure) when it does
// not. It keeps nothing of one input for the next but what it reuses on
// purpose (in-memory files, scratch folders, bound controls).

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

// Reports a broken rule on stderr and aborts.
[[noreturn]] void Violated(const char* rule);
