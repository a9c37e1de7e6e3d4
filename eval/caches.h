// Every cache the evaluator keeps, what it holds and exactly what makes it stale. Each is
// checked where it is used, so a stale entry costs a slow lookup, never a wrong answer.
// Tests: tests/cases/caches.qt and tests/cases/fastpaths.qt.
//
// The frame epoch (core/state.h `vm.frame_epoch`)
//   A counter raised whenever any frame gains or loses entries or moves its values
//   (frm_add, frm_truncate, growth). Frames are never freed, so a slot pointer found while
//   the epoch holds is still that word's slot. It validates the symbol's found slot below.
//
// A symbol's found slot (core/symbol.h `Symbol::found_from/found_slot/found_epoch`)
//   Holds: the slot a word of that spelling was last found at when the chain was searched
//   from frame `found_from`.
//   Stale when: the epoch moved, or the search starts from another frame. Checked by
//   frm_find_chain_cell; refreshed by its out-of-line chain walk.
//
// A word cell's position hint (core/value.h `Value::word.hint`)
//   Holds: the position of the word in its bound frame (for a word bound to no frame, its
//   position in the root frame).
//   Stale when: the frame no longer holds that spelling at that position, or the frame has
//   a spelling twice (`Frame::has_dups`). Checked by frm_hint_ok/frm_hint_ok_sym before
//   every use; refreshed by word_resolve_hinted and word_assign_setword_cell.
//
// A path selector cell's position hint (the word cell's `index` field in a path)
//   Holds: the position the selector's field was found at in the object it last selected
//   from. Stale when: the object does not hold that spelling there (another object, a field
//   added or removed). Checked by frm_hint_ok in field_of and path_walk_fields.
//
// A function record's call shape (core/func.h `Func::call_plain`,
//   `Func::branch_plain`)
//   Holds: whether the spec takes only evaluated plain arguments (the short apply), and
//   whether a conditional's spec takes the plain arguments its branch rule reads.
//   Stale when: the spec is parsed again (fn_parse_spec) or the native row changes
//   (fn_set_native_row); both reset them to "not yet known".
//
// A native record's routine, quick answer and traits (core/func.h `Func::native_fn`,
//   `quick`, `fast_op`, `branch_op`, `apply_rule`)
//   Holds: the row's entries from the family tables (eval/native.h).
//   Stale when: the record takes another row (fn_set_native_row, on naming a native made
//   from a spec); the tables themselves are fixed once start-up installs them.
//
// A refinement's slot by name (eval/func.cpp fn_ref_slot)
//   Holds: for a (function record, refinement text address) pair, the refinement's slot.
//   Natives pass string literals, so the address stands for the text.
//   Stale when: never while the record lives, as a record's slots do not change after its
//   spec is parsed; a record parsed again is a new record for natives (fn_make_native_*).
//
// A function body's plan (eval/plan.cpp `Func::plan`, `Func::plan_state`)
//   Holds: for a user function whose body only calls natives marked data_only (with the
//   operators and the conditionals), the operations that evaluate it: the slots its words
//   were found at and the natives they held, the argument slots it reads as words, copies
//   of the cells of each block and path it was made from (marked `Series::watched`), and
//   the frame epoch then.
//   Stale when: the epoch moved; a word that named a native holds anything else; a word or
//   argument read for its value holds a function; the body's cells differ in meaning from
//   the copies (checked before anything runs), or a branch block's do (checked when it is
//   entered: it is then walked); a native of the run was given a watched block and the
//   running statement list now reads differently (checked at the statement's end: the rest
//   is then walked). A stale plan is made again once the epoch or the body moved, and the
//   call walked while a word holds something else; the spec parsed again drops it.
//
// A loop body's plan (eval/plan.cpp, `vm.body_plans` by block address)
//   Holds: as a function body's plan, for a block a loop runs again and again (made on its
//   second run), with the context it was made in, the slots its set-words store to, the
//   script functions it calls, and its registers with the literals in place.
//   Stale when: as a function body's plan; also when it is run in another context (made
//   again), and when any watched series was freed since the entry was filled
//   (`vm.watched_frees`: the address may now be another block's; the entry starts over).
//   Within a run: a word set to a function, or a script function called that walked
//   anything (`vm.word_changes` moved) after which a check no longer holds, has the rest
//   walked from the next statement.
//   The words' checks are skipped for a run that follows, in the same loop, a run that
//   walked nothing (`Plan::clean_loop`), while `vm.word_changes` holds: it moves with every
//   walked body or part, every plan store of or over a function, and every loop word set
//   to a function.
#pragma once
