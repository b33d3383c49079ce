"""The class generator: turns bundle class tables into C++ and SWIG sources."""
