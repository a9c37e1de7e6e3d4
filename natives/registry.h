// The family tables: every family's natives installed into the rows.
#pragma once
#include "eval/native.h"

void reg_install_impls();  // fill the parallel tables from every family table
