// The collector's switches and figures: recycle and stats.
#include "core/gc.h"
#include "core/series.h"
#include "registry.h"

// recycle collects now; /off and /on switch automatic collection; /torture collects at every
// allocation from then on (for tests). It answers none!.
NATIVE(n_recycle) {
    (void)argc;
    *out = val_none();
    if (fn_ref_used(a, "off")) { vm.gc_auto = false; return; }
    if (fn_ref_used(a, "on")) { vm.gc_auto = true; return; }
    if (fn_ref_used(a, "torture")) vm.gc_torture = true;
    gc_collect();
}

// Plain stats answers none!. /pools: bytes the record pools hold; /series and /frames:
// series and frames alive now; /recycle: [collections records-freed bytes-live-after-last].
NATIVE(n_stats) {
    (void)argc;
    *out = val_none();
    GcStats s = gc_stats();
    if (fn_ref_used(a, "pools")) *out = val_int((int64_t)s.pool_bytes);
    else if (fn_ref_used(a, "series")) *out = val_int((int64_t)s.records_by_kind[GK_SERIES]);
    else if (fn_ref_used(a, "frames")) *out = val_int((int64_t)s.records_by_kind[GK_FRAME]);
    else if (fn_ref_used(a, "recycle")) {
        Value b = val_block(3);
        ser_append_value(b.ser, val_int((int64_t)s.collections));
        ser_append_value(b.ser, val_int((int64_t)s.records_freed));
        ser_append_value(b.ser, val_int((int64_t)s.bytes_live));
        *out = b;
    }
}

extern const NativeImpl lib_memory[] = {{"recycle", n_recycle}, {"stats", n_stats}, {nullptr, nullptr}};
