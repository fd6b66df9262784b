#pragma once

// The operating system's headers the engines use, each platform's in one place: a file that
// calls the system includes this header instead of a block of its own, so every file sees the
// same headers with the same switches. What a call needs beyond these stays with the call.

#ifdef _WIN32

// No min/max macros (they break std::min and std::numeric_limits<T>::max), and none of the
// parts of windows.h the engines do not use (sockets, COM, the shell).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#else

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#include <sys/prctl.h>
#endif

#endif
