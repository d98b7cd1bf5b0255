from __future__ import annotations


def scale(value: numbr, factor: flot = 2) -> flot:
    return value * factor
