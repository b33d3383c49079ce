#pragma once
// Everything is built with hidden visibility; this marks the few symbols a module exports:
// the bundles' registration entry points and the evaluator's host API.
#define KELVO_EXPORT __attribute__((visibility("default")))
