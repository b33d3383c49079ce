"""Writes a bundle's SWIG class list (filled in with the Python modules)."""


def files(index, bundle, banner):
    return {}
