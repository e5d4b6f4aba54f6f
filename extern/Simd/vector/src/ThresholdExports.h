#pragma once

#include <EntryDeclarations.h>

/** The threshold family of every build (ThresholdKernel.h tells the rules),
    declared from its list, ThresholdMembers.inc. The members check nothing
    and return nothing: n is at least 1, pointers are valid, and src and dst
    are the same array or disjoint. The float levels and values are read once
    through their pointers; a complex value is one element {re, im}. */
