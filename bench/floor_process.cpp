// The floor of every whole run: a process that does nothing but derive two reference chains
// (250,000 bare SHA-512 steps each) at the same time on two threads, as a message's two streams
// are derived, and exits. Whole vextrel-cli processes are timed against it (process_timer.cpp):
// it pays what the program pays to start and end on this machine (a virtual machine's process
// start can cost milliseconds), so the ratio shows what the program adds to that floor.
#include "core_reference.h"

#include <thread>

int main() {
    std::thread other([] { vextrel::bench::referenceChainSeconds(); });
    vextrel::bench::referenceChainSeconds();
    other.join();
    return 0;
}
