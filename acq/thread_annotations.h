// The lock annotations that clang's thread-safety analysis checks (-Wthread-safety): which lock
// guards a piece of shared state, and which functions need, take or must not hold it. Other
// compilers see nothing.
#pragma once

#if defined(__clang__) && !defined(SWIG)
#define KS_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KS_THREAD_ANNOTATION(x)
#endif

#define KS_CAPABILITY(name) KS_THREAD_ANNOTATION(capability(name))
#define KS_SCOPED_CAPABILITY KS_THREAD_ANNOTATION(scoped_lockable)
#define KS_GUARDED_BY(lock) KS_THREAD_ANNOTATION(guarded_by(lock))
#define KS_PT_GUARDED_BY(lock) KS_THREAD_ANNOTATION(pt_guarded_by(lock))
#define KS_REQUIRES(...) KS_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define KS_EXCLUDES(...) KS_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define KS_ACQUIRE(...) KS_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define KS_RELEASE(...) KS_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// For the few reads the analysis cannot follow; each use says why it is safe.
#define KS_NO_THREAD_SAFETY_ANALYSIS KS_THREAD_ANNOTATION(no_thread_safety_analysis)
