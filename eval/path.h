// Paths: selection through objects, series, scalars; set-paths; get-paths.
#pragma once
#include "core/series.h"
#include "core/value.h"

Value path_eval(const Value& path, Series* blk, int32_t& pos);
Value path_set(const Value& path, Series* blk, int32_t& pos);
Value path_get(const Value& path);
