// The host's native families, and the hooks through which lower layers reach its files,
// sound and external-library code.
#include "hooks.h"
#include "codec/mold.h"
#include "eval/native.h"
#include "eval/path.h"
#include "ffi.h"
#include "files.h"
#include "natives/convert.h"
#include "natives/modify.h"
#include "ports.h"
#include "sound.h"

// Defined with the load native.

static bool make_struct_hook(const Value& spec, const Value& data, Value* out) {
    *out = struct_make(spec, data);
    // Success is always reported, so whatever struct_make returns, even for a bad spec, is what
    // the caller gets.
    return true;
}

extern const NativeImpl lib_host[], lib_save[], lib_library[], lib_filenames[], lib_ports[],
    lib_process[];
// reg_install_family is called for each table in this order.
static const NativeImpl* const kFamilies[] = {
    lib_host, lib_save, lib_library, lib_filenames, lib_ports, lib_process,
};

void host_install() {
    for (const NativeImpl* fam : kFamilies) reg_install_family(fam);
    // Lower layers get host_path_of and host_dir_source through these, the same path resolution
    // and directory handling the read native uses.
    vm.file_path_hook = host_path_of;
    vm.dir_source_hook = host_dir_source;
    vm.load_wav_hook = wav_read;
    vm.port_hook = host_port_action;
    vm.stop_sounds_hook = sound_stop;
    vm.load_library_hook = library_load;
    vm.make_routine_hook = routine_make;
    vm.free_routine_hook = routine_free;
    vm.make_struct_hook = make_struct_hook;
    vm.struct_field_get_hook = struct_field_get;
    vm.struct_field_set_hook = struct_field_set;
    vm.mold_struct_hook = struct_mold;
}
