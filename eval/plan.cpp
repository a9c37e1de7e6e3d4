// Function bodies that only call natives, run without walking them. Script functions such
// as the boot block's `append` are small bodies of native calls that run in the inner loops
// of most scripts; walking such a body costs far more than the natives' own work. So a
// body made of calls of natives whose routines work on their values alone (the `data_only`
// trait, the two-operand operators, the conditionals with literal branch blocks), the
// function's own arguments, words holding plain values and literals is compiled, on the
// function's second call, into a plan: a short list of operations on registers (the
// argument vector, the literals, one register per result), every word resolved as
// evaluating it would resolve it. Nothing here knows any native or any text: a function of
// the same shape, however spelled or laid out, gets the same plan.
//
// What a plan assumes is checked before anything runs (plan_holds):
// - the frame epoch is the one it was made at, so each slot found for a word is still that
//   word's slot, in the word's own frame and in the infix look from the function's frame;
// - each word that named a native still holds that native, each global word read for its
//   value holds no function, and each argument read as a word holds no function (a
//   function there would take arguments: another plan);
// - the body's cells say what they said (compared with copies; a word's position hint may
//   differ, the cell's meaning may not).
// A branch block that is a statement of its own is compared when it is entered; when it has
// changed, it is walked instead. Nothing a plan runs can set a word or run script code, so
// what held at the start holds to the end, with one exception: a native may write a block
// the plan was made from (the body given to it as a series). Such blocks are marked
// `Series::watched`; after a call that was given one, the blocks of the running statement
// list are compared again at the statement's end and, when they changed, the rest of the
// list is walked as it now reads. A plan that no longer holds is made again once; a body
// that cannot be planned is walked from then on.
//
// A loop's body (and while's condition) is planned the same way on its second run, in the
// context the loop runs in, and kept by the block's address (vm.body_plans). Its words all
// live in frames, so it may also set words (OP_STORE into the slot the set-word stores to)
// and call script functions as whole statements (OP_CALL). Either may change what the rest
// assumes: a word set to a function, or a call that walked anything (vm.word_changes moved)
// and after which a check no longer holds, ends the plan's part at the next statement
// boundary, from where the rest is walked. Between two runs in one loop nothing but the
// plan's own stores and the loop's words changes unless vm.word_changes moves, so a run
// after a run that walked nothing skips the words' checks. Its registers are the plan's own, the literals in place:
// one run at a time, marked while a part it walks runs script code.
#include "plan.h"
#include <emmintrin.h>
#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "call.h"
#include "core/gc.h"
#include "core/series.h"
#include "eval.h"
#include "native.h"

namespace {

enum OpCode : uint8_t {
    // 1 .. FOP_COUNT - 1: a two-operand native computed inline, the code being its FastOp
    OP_QUICK1 = FOP_COUNT,  // a native's quick answer on in[0], read where it is; its
                            // routine when the answer declines
    OP_QUICK,   // the same on in[0..n), n > 1, gathered into one vector
    OP_VECTOR,  // a native through its argument vector: (slot, register) pairs and flags in the pool
    OP_CALL,    // a script function called as a whole statement of a loop body: the registers
                // of its n arguments in the pool
    OP_LOAD,    // a word's value read from its slot
    OP_STORE,   // a set-word's store of in[0] into its slot (a loop body's plan)
    OP_MOVE,
    OP_NONE,    // none!: a conditional whose branch is not taken
    OP_TEST,    // jump to target unless truthy(in[0]) is aux
    OP_JUMP,
    OP_STMT,    // a statement boundary of a list of its own (a branch's entry included):
                // Ctrl-C, and the blocks compared again after a write to one
    OP_END,     // the body's value is in[0]
};

struct PlanOp {
    uint8_t code;
    uint8_t n;        // a FastOp, OP_QUICK1, OP_QUICK: operands in in[]; OP_VECTOR: pairs in the pool
    uint8_t aux;      // OP_TEST: the truth that falls through; OP_STMT: the
                      // body's own list; OP_END: a last statement read here, checked first
    uint8_t nrefs;    // OP_VECTOR: refinement flag slots in the pool after the pairs
    int16_t out;      // register written
    int16_t in[3];    // registers read
    int16_t count;    // OP_VECTOR: the count the routine is given
    int16_t cells;    // OP_VECTOR: cells of its argument vector
    int32_t target;   // OP_TEST, OP_JUMP; OP_STMT: the end of its statement list
    int32_t pos;      // trace position in blk; OP_STMT: the next statement's position
    int32_t seq;      // OP_STMT: the statement list; OP_VECTOR: first pool entry; OP_STORE:
                      // the set-word's copy in the plan's cells
    Series* blk;      // where evaluating the operation stands (the trace block)
    union {
        Func* fn;           // a FastOp, OP_QUICK1, OP_QUICK, OP_VECTOR
        const Value* slot;  // OP_LOAD
        Value* store;       // OP_STORE
    };
};

enum GuardKind : uint8_t { G_NATIVE, G_VALUE };

// A word's slot and what it must still hold: that native (the first 16 bytes of the cell
// as they were: its datatype and record), or no function.
struct alignas(16) PlanGuard {
    uint64_t head[2];
    const Value* slot;
    Func* fn;
    uint8_t kind;
};

// A block or path a statement list was made from, and where the copy of its cells is.
struct PlanSource {
    Series* ser;
    int32_t len;
    int32_t at;
};

// A statement list: its sources (its block, the paths in it, and the blocks of branches
// nested in its statements' arguments), compared together.
struct PlanSeq {
    int32_t first, n;
};

constexpr int kMaxOps = 96;                    // small bodies only
constexpr int kMaxRegs = 48;
constexpr uintptr_t kStackMargin = 64 * 1024;  // room the natives of a run may take

}  // namespace

// One malloc'd block (the collector frees it with its function): this header, then the
// arrays it points into.
struct Plan {
    uint64_t epoch;
    uint64_t writes;       // vm.block_writes when the sources were last found unchanged
    Plan* refined;         // the plan for calls with a refinement (this one: none given)
    Series* body;
    Frame* context;        // a loop body's: the context it runs in (a function's: null)
    int32_t nargs;         // the first refinement slot
    int32_t nnatives, nvalues, nseqs, nconsts, nregs, nslots, depth;
    uint32_t args_read;    // a bit per argument slot read as a word: it must hold no function
    int32_t running;       // runs under way (a walked part may run the plan again): not freed
    // A loop body's last run, when it walked nothing: the loop (its LoopBody's number) and
    // vm.word_changes after it. While both hold, nothing but that loop's own words has changed
    // since, and the words still hold what the run left, which its checks allowed.
    uint64_t clean_loop, clean_changes;
    Value* regs;           // a loop body's registers, the literals in place (a function's
                           // are on the argument stack); one run at a time
    Value* cells;          // copies of the sources' cells
    Value* consts;         // the literals, and the registers they are put in
    int16_t* const_regs;
    PlanOp* ops;
    PlanGuard* guards;     // the natives' slots
    const Value** values;  // slots of words read for their values: they must hold no function
    PlanSeq* seqs;         // seqs[0]: the body's
    PlanSource* sources;
    int16_t* pool;
};

namespace {

// ---- making a plan ----------------------------------------------------------------

struct Maker {
    Func* f;              // the function whose body this is; null for a loop body
    Series* body;
    Frame* context;       // where unbound words and the infix look resolve
    std::vector<const Value*> stores;
    std::vector<PlanOp> ops;
    std::vector<PlanGuard> guards;
    uint32_t args_read = 0;
    std::vector<PlanSeq> seqs;
    std::vector<std::vector<Series*>> seq_sources;
    std::vector<Value> consts;
    std::vector<int16_t> const_regs;
    std::vector<int16_t> pool;
    int nregs;
    int depth = 0, max_depth = 0;
    bool ok = true;

    bool plain;           // no refinement is given: their slots hold none
    bool called = false;  // a native's call was emitted (it may write a block of the plan)

    Maker(Func* fn, bool no_refinements)
        : f(fn), body(fn->body.ser), context(fn->locals), nregs(fn->nslots), plain(no_refinements) {}
    explicit Maker(Series* blk) : f(nullptr), body(blk), context(vm.current), nregs(0), plain(true) {}

    int fail() {
        ok = false;
        return 0;
    }

    int reg() {
        if (nregs >= kMaxRegs) return fail();
        return nregs++;
    }

    int emit(const PlanOp& op) {
        if (ops.size() >= kMaxOps) return fail();
        called |= op.code <= OP_CALL;
        ops.push_back(op);
        return (int)ops.size() - 1;
    }

    void source(int seq, Series* s) {
        for (Series* x : seq_sources[seq])
            if (x == s) return;
        seq_sources[seq].push_back(s);
    }

    void guard(const Value* slot, Func* fn, uint8_t kind) {
        for (const PlanGuard& g : guards)
            if (g.slot == slot) {
                if (g.fn != fn || g.kind != kind) fail();  // cannot be both
                return;
            }
        PlanGuard g{{0, 0}, slot, fn, kind};
        memcpy(g.head, slot, sizeof g.head);
        guards.push_back(g);
    }

    void arg_read(int slot) {
        args_read |= 1u << slot;  // slot < kMaxRegs / 2
    }

    // The literal a register holds, or null.
    const Value* literal(int r) const {
        for (size_t i = 0; i < const_regs.size(); i++)
            if (const_regs[i] == r) return &consts[i];
        return nullptr;
    }

    int konst(const Value& v) {
        int r = reg();
        consts.push_back(v);
        const_regs.push_back((int16_t)r);
        return r;
    }

    // The argument slot a word's slot is, -1 for a slot of another frame, -2 for a local
    // (which a call clears; a plan fills no frame).
    int arg_slot(const Value* slot) const {
        if (!f) return -1;  // a loop body reads every word from its slot
        const Frame* fr = f->locals;
        if (slot < fr->values || slot >= fr->values + fr->count) return -1;
        int i = (int)(slot - fr->values);
        return i < f->nslots ? i : -2;
    }

    // The slot a word cell evaluates from; null unless the infix look from the function's
    // frame finds that slot too, or none (the plan checks only one slot per word).
    Value* slot_of(Value* cell) {
        Value* slot = word_resolve_hinted(cell);
        Value* chain = frm_find_chain_cell(context, cell);
        if (!slot || (chain && chain != slot)) return nullptr;
        return slot;
    }

    // The infix native the word at pos names in the infix look, or null.
    Func* infix_after(Series* blk, int32_t pos) {
        if (pos >= blk->len) return nullptr;
        Value* cell = ser_at(blk, pos);
        if (cell->type != T_WORD) return nullptr;
        Value* chain = frm_find_chain_cell(context, cell);
        if (!chain || chain->type != T_NATIVE || !chain->fn->infix) return nullptr;
        guard(chain, chain->fn, G_NATIVE);
        return chain->fn;
    }

    // The value in dst: the last operation retargeted when it made it, else a move.
    int into(int r, int dst) {
        if (dst < 0 || r == dst) return r;
        if (!ops.empty() && ops.back().out == r && r >= (f ? f->nslots : 0) && ops.back().code <= OP_LOAD) {
            int writers = 0;  // a temporary the last operation alone writes (no literal, no branch)
            for (const PlanOp& o : ops) writers += o.out == r && o.code <= OP_NONE;
            for (int16_t c : const_regs) writers += c == r;
            if (writers == 1) {
                ops.back().out = (int16_t)dst;
                return dst;
            }
        }
        PlanOp m{};
        m.code = OP_MOVE;
        m.out = (int16_t)dst;
        m.in[0] = (int16_t)r;
        emit(m);
        return dst;
    }

    // One expression, as ev_next takes it: an operand and the infix operators after it.
    // `stmt`: the expression is a whole statement of list `seq`.
    int expr(Series* blk, int32_t& pos, int seq, int dst, bool stmt) {
        if (!ok || pos >= blk->len) return fail();
        if (ser_at(blk, pos)->type == T_SET_WORD) return set_word(blk, pos, seq, dst, stmt);
        int left = operand(blk, pos, seq, stmt, dst);
        while (ok) {
            Func* op = infix_after(blk, pos);
            if (!op) break;
            if (!op->fast_op && !op->data_only) return fail();
            if (++pos >= blk->len) return fail();
            int right = operand(blk, pos, seq, false, -1);
            PlanOp n{};
            n.blk = blk;
            n.pos = pos - 1;
            n.fn = op;
            n.in[0] = (int16_t)left;
            n.in[1] = (int16_t)right;
            n.n = 2;
            if (op->fast_op) {
                n.code = op->fast_op;
            } else {  // as the walk applies an infix native: two arguments
                n.code = OP_VECTOR;
                n.count = 2;
                n.cells = (int16_t)(op->nslots > 2 ? op->nslots : 2);
                n.seq = (int32_t)pool.size();
                pool.insert(pool.end(), {0, (int16_t)left, 1, (int16_t)right});
            }
            n.out = (int16_t)reg();
            emit(n);
            left = n.out;
        }
        return into(left, dst);
    }

    // The slot a set-word cell stores into (word_assign_setword_cell), when it has one.
    Value* store_slot(Value* cell) {
        Frame* b = cell->word.bind;
        if (!b) return frm_find_chain_cell(context, cell);
        if (b->has_dups) return nullptr;
        int at = frm_find_pos(b, cell->word.sym);
        return at >= 0 ? &b->values[at] : nullptr;
    }

    // A statement `word: expression` of a loop body, as ev_setword_next takes it. A
    // function's body has its arguments in registers, not in its frame: it stores nothing.
    // Only whole statements of a list of their own store: when the value stored is a
    // function, what follows may read the word as a call, so the rest is walked from the
    // next statement boundary.
    int set_word(Series* blk, int32_t& pos, int seq, int dst, bool stmt) {
        if (f || !stmt) return fail();
        int32_t at = pos;
        Value* slot = store_slot(ser_at(blk, pos++));
        if (!slot || pos >= blk->len || ser_at(blk, pos)->type == T_SET_WORD) return fail();
        int v = expr(blk, pos, seq, dst, false);
        if (pos < blk->len && ser_at(blk, pos)->type == T_WORD &&
            ser_at(blk, pos)->word.sym->canon == ser_at(blk, at)->word.sym->canon)
            return fail();  // the walk looks again for an infix operator in the word just set
        PlanOp s{};
        s.code = OP_STORE;
        s.in[0] = (int16_t)v;
        s.store = slot;
        s.out = -1;
        s.blk = blk;
        s.pos = at;
        emit(s);
        stores.push_back(slot);
        return v;
    }

    // One cell, as ev_cell evaluates it.
    // `dst`: where the caller wants the value (a conditional's arms write it there).
    int operand(Series* blk, int32_t& pos, int seq, bool stmt, int dst) {
        Value* cell = ser_at(blk, pos++);
        if (!is_active_type(cell->type)) return konst(*cell);
        switch (cell->type) {
        case T_LIT_WORD: return konst(val_with_type(*cell, T_WORD));
        case T_GET_WORD:
        case T_WORD: {
            Value* slot = slot_of(cell);
            if (!slot) return fail();
            bool get = cell->type == T_GET_WORD;
            if (!get && slot->type == T_NATIVE) return call(slot, nullptr, 0, blk, pos, seq, stmt, dst);
            if (!get && slot->type == T_FUNCTION) return script_call(slot, blk, pos, seq, stmt);
            if (!get && is_func_type(slot->type)) return fail();
            int arg = arg_slot(slot);
            if (arg == -2) return fail();
            if (arg >= 0 && arg >= f->nargs && plain) return konst(val_none());
            if (arg >= 0) {
                if (!get && !f->slots[arg].is_ref) arg_read(arg);  // a flag holds none or true
                return arg;
            }
            if (!get) guard(slot, nullptr, G_VALUE);
            PlanOp n{};
            n.code = OP_LOAD;
            n.slot = slot;
            n.out = (int16_t)reg();
            emit(n);
            return n.out;
        }
        case T_PATH: return path_call(cell, blk, pos, seq, stmt, dst);
        default: return fail();
        }
    }

    // A path of a native's name and flag refinements, as path_eval applies it.
    int path_call(Value* cell, Series* blk, int32_t& pos, int seq, bool stmt, int dst) {
        Series* ps = cell->ser;
        if (cell->index != 0 || ps->len < 2 || ser_at(ps, 0)->type != T_WORD) return fail();
        source(seq, ps);
        Value* slot = slot_of(ser_at(ps, 0));
        if (!slot || slot->type != T_NATIVE) return fail();
        Func* fn = slot->fn;
        int refs[8];
        int nrefs = 0;
        for (int32_t i = 1; i < ps->len; i++) {
            const Value& w = *ser_at(ps, i);
            if (w.type != T_WORD || nrefs == 8) return fail();
            int s = -1;
            for (int k = fn->nargs; k < fn->nslots; k++)
                if (fn->slots[k].is_ref && fn->slots[k].name == w.word.sym) s = k;
            if (s < 0) return fail();
            for (int r = 0; r < nrefs; r++)
                if (refs[r] == s) return fail();
            refs[nrefs++] = s;
        }
        return call(slot, refs, nrefs, blk, pos, seq, stmt, dst);
    }

    // A native named at a cell before pos, its arguments gathered from pos, as ev_apply_fn
    // applies it (with the refinements a path named).
    int call(Value* slot, const int* refs, int nrefs, Series* blk, int32_t& pos, int seq, bool stmt, int dst) {
        Func* fn = slot->fn;
        if (fn->is_routine || fn->apply_rule != APPLY_SPEC || !fn->native_fn || !fn->slots) return fail();
        if (!fn->data_only && !fn->fast_op && !fn->branch_op) return fail();
        for (int i = 0; i < fn->nargs; i++)
            if (fn->slots[i].kind != ARG_EVAL) return fail();
        guard(slot, fn, G_NATIVE);
        if (++depth > max_depth) max_depth = depth;
        int r = fn->branch_op ? branch(fn, nrefs, blk, pos, seq, stmt, dst) : native(fn, refs, nrefs, blk, pos, seq);
        depth--;
        if (fn->nrefs > 0 && pos < blk->len && ser_at(blk, pos)->type == T_REFINEMENT) return fail();
        return r;
    }

    // A script function called as a whole statement of a loop body, its arguments gathered
    // as apply_plain gathers them. What it runs may change anything: the statement after it
    // is walked unless every check holds again (OP_CALL). A function's body has its
    // arguments in registers, not in its frame, where what it calls might look: it calls no
    // script function.
    int script_call(Value* slot, Series* blk, int32_t& pos, int seq, bool stmt) {
        Func* fn = slot->fn;
        if (f || !stmt || fn->is_routine || fn->apply_rule != APPLY_SPEC || !fn->slots || fn->nargs > 16)
            return fail();
        for (int i = 0; i < fn->nargs; i++)
            if (fn->slots[i].kind != ARG_EVAL) return fail();
        guard(slot, fn, G_NATIVE);
        int in[16];
        for (int i = 0; ok && i < fn->nargs; i++) in[i] = expr(blk, pos, seq, -1, false);
        if (!ok) return 0;
        if (fn->nrefs > 0 && pos < blk->len && ser_at(blk, pos)->type == T_REFINEMENT) return fail();
        if (infix_after(blk, pos)) return fail();  // its value would be an operand
        PlanOp op{};
        op.code = OP_CALL;
        op.blk = blk;
        op.pos = pos - 1;
        op.fn = fn;
        op.n = (uint8_t)fn->nargs;
        op.seq = (int32_t)pool.size();
        for (int i = 0; i < fn->nargs; i++) pool.push_back((int16_t)in[i]);
        op.out = (int16_t)reg();
        emit(op);
        return op.out;
    }

    int native(Func* fn, const int* refs, int nrefs, Series* blk, int32_t& pos, int seq) {
        int in[16];
        int slot_of_in[16];
        int n = 0;
        for (int i = 0; ok && i < fn->nargs; i++) {
            if (n == 16) return fail();
            slot_of_in[n] = i;
            in[n++] = expr(blk, pos, seq, -1, false);
        }
        for (int r = 0; ok && r < nrefs; r++)
            for (int k = 1; k <= fn->slots[refs[r]].nrefargs; k++) {
                if (n == 16) return fail();
                slot_of_in[n] = refs[r] + k;
                in[n++] = expr(blk, pos, seq, -1, false);
            }
        if (!ok) return 0;
        PlanOp op{};
        op.blk = blk;
        op.pos = pos - 1;  // the walk's trace stands at the last cell it read
        op.fn = fn;
        op.n = (uint8_t)n;
        if (fn->fast_op && n == 2 && nrefs == 0) {
            op.code = fn->fast_op;
        } else if (fn->quick && nrefs == 0 && n >= 1 && n <= kMaxQuickArgs) {
            op.code = n == 1 ? OP_QUICK1 : OP_QUICK;
        } else {
            op.code = OP_VECTOR;
            op.count = (int16_t)fn->nslots;
            op.cells = (int16_t)arg_cells(fn);
            op.seq = (int32_t)pool.size();
            op.nrefs = (uint8_t)nrefs;
            for (int k = 0; k < n; k++) pool.insert(pool.end(), {(int16_t)slot_of_in[k], (int16_t)in[k]});
            for (int r = 0; r < nrefs; r++) pool.push_back((int16_t)refs[r]);
        }
        if (op.code != OP_VECTOR)
            for (int k = 0; k < n; k++) op.in[k] = (int16_t)in[k];
        op.out = (int16_t)reg();
        emit(op);
        return op.out;
    }

    // if, unless and either with literal branch blocks, as branch_op takes them.
    int branch(Func* fn, int nrefs, Series* blk, int32_t& pos, int seq, bool stmt, int dst) {
        if (nrefs != 0 || fn->nargs != (fn->branch_op == BR_EITHER ? 3 : 2)) return fail();
        int cond = expr(blk, pos, seq, -1, false);
        Series* arms[2] = {nullptr, nullptr};
        for (int i = 1; ok && i < fn->nargs; i++) {
            if (pos >= blk->len) return fail();
            const Value* c = ser_at(blk, pos++);
            if (c->type != T_BLOCK || c->index != 0) return fail();
            if (infix_after(blk, pos)) return fail();  // the block would be an operand
            arms[i - 1] = c->ser;
        }
        if (!ok) return 0;
        int out = dst >= 0 ? dst : reg();
        if (const Value* known = literal(cond)) {  // a refinement's flag: the arm is known
            bool first = truthy(*known) == (fn->branch_op != BR_UNLESS);
            Series* taken = first ? arms[0] : arms[1];
            if (taken) {
                arm(taken, out, seq, stmt);
            } else {
                PlanOp none{};
                none.code = OP_NONE;
                none.out = (int16_t)out;
                emit(none);
            }
            return out;
        }
        PlanOp test{};
        test.code = OP_TEST;
        test.in[0] = (int16_t)cond;
        test.aux = fn->branch_op != BR_UNLESS;  // the truth that takes the first arm
        int at_test = emit(test);
        arm(arms[0], out, seq, stmt);
        PlanOp jump{};
        jump.code = OP_JUMP;
        int at_jump = emit(jump);
        if (!ok) return 0;
        ops[at_test].target = (int32_t)ops.size();
        if (arms[1]) {
            arm(arms[1], out, seq, stmt);
        } else {
            PlanOp none{};
            none.code = OP_NONE;
            none.out = (int16_t)out;
            emit(none);
        }
        if (!ok) return 0;
        ops[at_jump].target = (int32_t)ops.size();
        return out;
    }

    // A branch block: a statement list of its own when the conditional is a statement,
    // entered through a statement boundary; otherwise its cells are compared with the
    // enclosing list's.
    void arm(Series* b, int out, int seq, bool stmt) {
        if (!stmt) {
            source(seq, b);
            statements(b, seq, out, false);
            return;
        }
        int own = new_seq();
        source(own, b);
        if (!called) {  // nothing has run since the plan's blocks were checked
            statements(b, own, out, true);
            return;
        }
        PlanOp enter{};
        enter.code = OP_STMT;
        enter.seq = own;
        enter.blk = b;
        enter.out = (int16_t)out;
        int at = emit(enter);
        statements(b, own, out, true);
        if (ok) ops[at].target = (int32_t)ops.size();
    }

    int new_seq() {
        seqs.push_back({0, 0});
        seq_sources.emplace_back();
        return (int)seqs.size() - 1;
    }

    // Each statement of a block, as ev_run_block evaluates them; the last one's value in
    // out. `own`: the block is seq's own, so after a write to it the rest is walked from the
    // next statement. `end`: the body's end operation, which answers a last statement that
    // only reads a cell where it is, and checks for a walk before it.
    void statements(Series* b, int seq, int out, bool own, PlanOp* end = nullptr) {
        int32_t pos = 0;
        if (b->len == 0) {  // an empty block is unset!
            into(konst(val_unset()), out);
            if (end) end->in[0] = (int16_t)out;
            return;
        }
        std::vector<int> stmt_ends;
        while (ok && pos < b->len) {
            if (end && lone_read(b, pos)) {
                end->aux = 1;
                end->blk = b;
                end->pos = pos;
                end->in[0] = (int16_t)expr(b, pos, seq, -1, own);
                return;
            }
            expr(b, pos, seq, out, own);
            if (end && pos >= b->len) end->in[0] = (int16_t)out;
            if (own && pos < b->len && !(end && lone_read(b, pos))) {
                PlanOp s{};
                s.code = OP_STMT;
                s.seq = seq;
                s.blk = b;
                s.pos = pos;
                s.out = (int16_t)out;
                s.aux = end != nullptr;  // the body's own: the walk answers the call
                stmt_ends.push_back(emit(s));
            }
        }
        for (int at : stmt_ends)
            if (ok) ops[at].target = (int32_t)ops.size();
    }

    // The cell at pos is the block's last and evaluating it only reads it or a word's value
    // (the usual final `series`).
    bool lone_read(Series* b, int32_t pos) {
        if (pos + 1 != b->len) return false;
        Value* c = ser_at(b, pos);
        if (!is_active_type(c->type) || c->type == T_LIT_WORD) return true;
        if (c->type != T_WORD && c->type != T_GET_WORD) return false;
        Value* slot = slot_of(c);
        return slot && (c->type == T_GET_WORD || !is_func_type(slot->type));
    }
};

size_t round16(size_t n) { return (n + 15) & ~size_t(15); }

template <typename T>
T* carve(char*& at, size_t n) {
    T* p = reinterpret_cast<T*>(at);
    at += round16(sizeof(T) * n);
    return p;
}

// Compiles the body; false when it cannot be planned.
bool compile(Maker& m) {
    ContextGuard cg(m.context);  // unbound words resolve from the function's frame
    int top = m.new_seq();
    m.source(top, m.body);
    int out = m.reg();
    PlanOp end{};
    end.code = OP_END;
    end.seq = top;
    m.statements(m.body, top, out, true, &end);
    m.emit(end);
    for (const Value* slot : m.stores)  // a native's word stored to would not hold it
        for (const PlanGuard& g : m.guards)
            if (g.slot == slot && g.kind == G_NATIVE) m.fail();
    return m.ok;
}

struct Packing {
    std::vector<PlanSource> sources;
    size_t ncells = 0;
    size_t bytes = 0;
};

// Literals no operation reads (a refinement's flag a folded conditional decided) are not
// put in registers.
void drop_unread_literals(Maker& m) {
    std::vector<bool> read(kMaxRegs, false);
    for (const PlanOp& op : m.ops) {
        int n = op.code < OP_VECTOR ? op.n : op.code == OP_VECTOR || op.code == OP_CALL ? 0 : 1;
        for (int k = 0; k < n; k++) read[op.in[k]] = true;
        if (op.code == OP_VECTOR)
            for (int k = 0; k < op.n; k++) read[m.pool[op.seq + 2 * k + 1]] = true;
        if (op.code == OP_CALL)
            for (int k = 0; k < op.n; k++) read[m.pool[op.seq + k]] = true;
    }
    size_t kept = 0;
    for (size_t i = 0; i < m.consts.size(); i++)
        if (read[m.const_regs[i]]) {
            m.consts[kept] = m.consts[i];
            m.const_regs[kept++] = m.const_regs[i];
        }
    m.consts.resize(kept);
    m.const_regs.resize(kept);
}

Packing measure(Maker& m) {
    drop_unread_literals(m);
    Packing k;
    for (size_t s = 0; s < m.seqs.size(); s++) {
        m.seqs[s] = {(int32_t)k.sources.size(), (int32_t)m.seq_sources[s].size()};
        for (Series* ser : m.seq_sources[s]) {
            k.sources.push_back({ser, ser->len, (int32_t)k.ncells});
            k.ncells += (size_t)ser->len;
        }
    }
    std::stable_partition(m.guards.begin(), m.guards.end(), [](const PlanGuard& g) { return g.kind == G_NATIVE; });
    k.bytes = round16(sizeof(Plan)) + round16(sizeof(Value) * k.ncells) + round16(sizeof(Value) * m.consts.size()) +
              (m.f ? 0 : round16(sizeof(Value) * m.nregs)) +
              round16(sizeof(int16_t) * m.const_regs.size()) + round16(sizeof(PlanOp) * m.ops.size()) +
              round16(sizeof(PlanGuard) * m.guards.size()) + round16(sizeof(Value*) * m.guards.size()) +
              round16(sizeof(PlanSeq) * m.seqs.size()) + round16(sizeof(PlanSource) * k.sources.size()) +
              round16(sizeof(int16_t) * m.pool.size());
    return k;
}

Plan* pack(const Maker& m, const Packing& k, char*& at) {
    Func* f = m.f;
    Plan* p = carve<Plan>(at, 1);
    p->epoch = vm.frame_epoch;
    p->writes = vm.block_writes;
    p->refined = p;
    p->body = m.body;
    p->context = f ? nullptr : m.context;
    p->nargs = f ? f->nargs : 0;
    p->nnatives = 0;
    for (const PlanGuard& g : m.guards) p->nnatives += g.kind == G_NATIVE;
    p->nvalues = (int32_t)m.guards.size() - p->nnatives;
    p->args_read = m.args_read;
    p->nseqs = (int32_t)m.seqs.size();
    p->nconsts = (int32_t)m.consts.size();
    p->nregs = m.nregs;
    p->nslots = f ? f->nslots : 0;
    p->depth = m.max_depth;
    p->running = 0;
    p->clean_loop = 0;
    p->clean_changes = 0;
    p->regs = nullptr;
    if (!f) {
        p->regs = carve<Value>(at, m.nregs);
        cells_clear(p->regs, m.nregs);
        for (size_t i = 0; i < m.consts.size(); i++) p->regs[m.const_regs[i]] = m.consts[i];
    }
    p->cells = carve<Value>(at, k.ncells);
    p->consts = carve<Value>(at, m.consts.size());
    p->const_regs = carve<int16_t>(at, m.const_regs.size());
    p->ops = carve<PlanOp>(at, m.ops.size());
    p->guards = carve<PlanGuard>(at, m.guards.size());
    p->values = carve<const Value*>(at, m.guards.size());
    p->seqs = carve<PlanSeq>(at, m.seqs.size());
    p->sources = carve<PlanSource>(at, k.sources.size());
    p->pool = carve<int16_t>(at, m.pool.size());
    // The cells are copied last: resolving the words refreshed their hints.
    for (const PlanSource& src : k.sources) {
        Series* s = src.ser;
        if (s->len > 0) memcpy(static_cast<void*>(p->cells + src.at), s->data, sizeof(Value) * s->len);
        s->watched = 1;
    }
    auto copy = [](auto* dst, const auto& v) {
        if (!v.empty()) memcpy(static_cast<void*>(dst), v.data(), sizeof(v[0]) * v.size());
    };
    copy(p->consts, m.consts);
    copy(p->const_regs, m.const_regs);
    copy(p->ops, m.ops);
    copy(p->guards, m.guards);
    for (int32_t i = 0; i < p->nvalues; i++) p->values[i] = m.guards[p->nnatives + i].slot;
    copy(p->seqs, m.seqs);
    copy(p->sources, k.sources);
    copy(p->pool, m.pool);
    for (int32_t i = 0; i < (int32_t)m.ops.size(); i++)
        if (p->ops[i].code == OP_STORE)
            for (const PlanSource& src : k.sources)
                if (src.ser == p->ops[i].blk) p->ops[i].seq = src.at + p->ops[i].pos;
    return p;
}

// Two plans in one block: for calls without a refinement (the usual ones, with the
// refinements' slots taken as none), and for calls with one; a function without
// refinements has the first only.
__attribute__((noinline)) Plan* make_plan(Func* f) {
    if (f->body.type != T_BLOCK || f->body.index != 0 || !f->locals || f->locals->count < f->nslots ||
        f->nslots > kMaxRegs / 2)
        return nullptr;
    bool refinements = f->nslots > f->nargs;
    Maker plain(f, true), refined(f, false);
    if (!compile(plain) || (refinements && !compile(refined))) return nullptr;
    Packing kp = measure(plain), kr;
    if (refinements) kr = measure(refined);
    char* block = static_cast<char*>(aligned_alloc(16, kp.bytes + kr.bytes));
    if (!block) return nullptr;
    char* at = block;
    Plan* p = pack(plain, kp, at);  // refined: itself
    if (refinements) p->refined = pack(refined, kr, at);
    return p;
}

void trace_body_plans();

// A loop body's plan, or null.
__attribute__((noinline)) Plan* make_block_plan(Series* blk) {
    static const bool traced = (gc_add_tracer(trace_body_plans), true);
    (void)traced;
    Maker m(blk);
    if (!compile(m)) return nullptr;
    Packing k = measure(m);
    char* block = static_cast<char*>(aligned_alloc(16, k.bytes));
    if (!block) return nullptr;
    char* at = block;
    return pack(m, k, at);
}

// The plan for this call: the refined one when a refinement is given.
inline Plan* for_call(Plan* p, const Value* args) {
    for (const Value *a = args + p->nargs, *end = args + p->nslots; a < end; a++)
        if (a->type != T_NONE) return p->refined;
    return p;
}

// ---- checking a plan ----------------------------------------------------------------

// What evaluating a cell depends on: a word's datatype, spelling and binding; any other
// cell's every byte but the flags (line breaks).
bool same_meaning(const Value& now, const Value& was) {
    if (now.type != was.type) return false;
    if (is_word_type(now.type)) return now.word.sym == was.word.sym && now.word.bind == was.word.bind;
    return now.index == was.index && memcmp(&now.i, &was.i, sizeof(Value) - offsetof(Value, i)) == 0;
}

// Some byte of the n cells differs from the copies (16-byte aligned).
inline bool cells_differ(const Value* now, const Value* was, int32_t n) {
    __m128i diff = _mm_setzero_si128();
    for (int32_t i = 0; i < n; i++) {
        const __m128i* a = reinterpret_cast<const __m128i*>(now + i);
        const __m128i* b = reinterpret_cast<const __m128i*>(was + i);
        diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(a), _mm_load_si128(b)));
        diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(a + 1), _mm_load_si128(b + 1)));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) != 0xFFFF;
}

// A hint or a line flag moved: the cells are compared by meaning and the copies refreshed.
__attribute__((noinline)) bool same_meanings(const Series* s, Value* was) {
    for (int32_t i = 0; i < s->len; i++)
        if (!same_meaning(*ser_at(s, i), was[i])) return false;
    memcpy(static_cast<void*>(was), s->data, sizeof(Value) * s->len);
    return true;
}

// The statement list's blocks say what they said when the plan was made.
inline bool seq_holds(Plan* p, int seq) {
    const PlanSeq& q = p->seqs[seq];
    for (int32_t i = q.first; i < q.first + q.n; i++) {
        const PlanSource& s = p->sources[i];
        Value* was = p->cells + s.at;
        if (s.ser->len != s.len) return false;
        if (cells_differ(ser_values(s.ser), was, s.len) && !same_meanings(s.ser, was)) return false;
    }
    return true;
}

constexpr uint64_t kFuncTypes = (1ull << T_FUNCTION) | (1ull << T_NATIVE) | (1ull << T_ROUTINE);

// The words still hold what the plan was made for.
inline bool guards_hold(const Plan* p, const Value* args) {
    __m128i diff = _mm_setzero_si128();
    for (const PlanGuard *g = p->guards, *end = g + p->nnatives; g < end; g++)
        diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g->slot)),
                                                _mm_load_si128(reinterpret_cast<const __m128i*>(g->head))));
    uint64_t types = 0;  // a bit per datatype read where no function may be
    for (const Value *const *v = p->values, *const *end = v + p->nvalues; v < end; v++) types |= 1ull << (*v)->type;
    for (uint32_t m = p->args_read; m; m &= m - 1) types |= 1ull << args[__builtin_ctz(m)].type;
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) == 0xFFFF) & !(types & kFuncTypes);
}

// ---- running a plan -------------------------------------------------------------------

// A run under way: its plan is not freed (a part it walks may call for a new plan).
struct Running {
    Plan* p;
    explicit Running(Plan* plan) : p(plan) { p->running++; }
    ~Running() { p->running--; }
};

// The rest of a statement list from pos, walked as call_user walks a body: the frame filled
// with the arguments, in the function's context.
// Only a walked part runs script code while a plan runs, so only then may the plan be asked
// for again: it is marked running meanwhile, and neither freed nor (a loop body's) run again.
__attribute__((noinline)) Value walk_on(Plan* p, Func* f, const Value* args, Series* blk, int32_t pos) {
    Running running(f ? f->plan : p);
    vm.word_changes++;
    if (!f) return ev_run_from(blk, pos);  // a loop body, in its own context
    Frame* fr = f->locals;
    ArgMark mark;
    FrameSave save(fr);
    int n = f->nslots < fr->count ? f->nslots : fr->count;
    for (int i = 0; i < n; i++) fr->values[i] = args[i];
    ContextGuard cg(fr);
    return ev_run_from(blk, pos);
}

// A function stored by a set-word: named by it, as the walk's store does.
__attribute__((noinline)) void store_function(const Plan* p, const PlanOp& op, const Value& v) {
    ev_store_setword(p->cells[op.seq], v);
}

// A native's plain arguments, gathered for a quick answer that declined: the full call.
__attribute__((noinline)) Value call_gathered(Func* fn, const Value* a, int n) {
    ArgMark mark;
    int cells = arg_cells(fn);
    Value* v = argstack_alloc(cells);
    cells_copy(v, a, n);
    cells_clear(v + n, cells - n);
    return call_native(fn, v, fn->nslots);
}

__attribute__((noinline)) Value call_vector(const Plan* p, const PlanOp& op, const Value* r) {
    ArgMark mark;
    Value* v = argstack_alloc(op.cells);
    cells_clear(v, op.cells);
    const int16_t* pool = p->pool + op.seq;
    for (int k = 0; k < op.n; k++) {
        v[pool[2 * k]] = r[pool[2 * k + 1]];
    }
    for (int k = 0; k < op.nrefs; k++) v[pool[2 * op.n + k]] = val_logic(true);
    if (op.count == 2 && op.fn->infix) return fn_call(op.fn, v, 2);
    return call_native(op.fn, v, op.count);
}

// A two-operand native on other than two integers: the trace stands at it, as it may raise.
__attribute__((noinline)) Value fast_general(const PlanOp* op, const Value& a, const Value& b) {
    vm.trace_blk = op->blk;
    vm.trace_pos = op->pos;
    return fast_op_general(op->code, a, b);
}

// A two-operand native: integers inline (fast_int), anything else through its general core.
template <uint8_t Op>
Q_HOT void fast_step(const PlanOp* op, Value* r) {
    const Value& a = r[op->in[0]];
    const Value& b = r[op->in[1]];
    if constexpr (fast_int_op(Op)) {
        if (a.type == T_INTEGER && b.type == T_INTEGER) {
            r[op->out] = fast_int<Op>(a.i, b.i);
            return;
        }
    }
    r[op->out] = fast_general(op, a, b);
}

// A script function called by a loop body's plan, as ev_apply_fn calls it. The plan is
// marked running: what the function runs may ask for it again.
__attribute__((noinline)) Value call_script(Plan* p, const PlanOp& op, const Value* r) {
    Running running(p);
    DepthGuard depth;
    ArgMark mark;
    Func* fn = op.fn;
    int cells = arg_cells(fn);
    Value* v = argstack_alloc(cells);
    for (int k = 0; k < op.n; k++) v[k] = r[p->pool[op.seq + k]];
    cells_clear(v + op.n, cells - op.n);
    vm.trace_blk = op.blk;
    vm.trace_pos = op.pos;
    return call_user(fn, v, fn->nslots);
}

// A statement list's blocks, compared again when some watched block was written since the
// plan last found them unchanged.
inline bool unchanged(Plan* p, int seq) { return p->writes == vm.block_writes || seq_holds(p, seq); }

// Runs the operations; the body's value in *out. A walk of any part ends the plan's part
// in every enclosing statement list: each walks on from its next statement.
// Answers whether some part was walked.
Q_HOT bool run(Plan* p, Func* f, const Value* args, Value* r, Value* out) {
    bool walked = false;  // some part was walked: the rest is walked too
    for (const PlanOp* op = p->ops;;) {
        switch (op->code) {
        case OP_QUICK1: {
            vm.trace_blk = op->blk;
            vm.trace_pos = op->pos;
            const Value* a = &r[op->in[0]];
            if (!op->fn->quick(&r[op->out], a, 1)) r[op->out] = call_gathered(op->fn, a, 1);
            op++;
            continue;
        }
        case OP_QUICK: {
            vm.trace_blk = op->blk;
            vm.trace_pos = op->pos;
            Value a[kMaxQuickArgs];
            a[0] = r[op->in[0]];
            a[1] = r[op->in[1]];
            if (op->n > 2) a[2] = r[op->in[2]];
            if (!op->fn->quick(&r[op->out], a, op->n)) r[op->out] = call_gathered(op->fn, a, op->n);
            op++;
            continue;
        }
#define PLAN_FAST(OP)             \
    case OP:                      \
        fast_step<OP>(op, r);     \
        op++;                     \
        continue;
        PLAN_FAST(FOP_ADD) PLAN_FAST(FOP_SUBTRACT) PLAN_FAST(FOP_MULTIPLY) PLAN_FAST(FOP_DIVIDE)
        PLAN_FAST(FOP_REMAINDER) PLAN_FAST(FOP_LESSER) PLAN_FAST(FOP_GREATER) PLAN_FAST(FOP_LESSER_EQUAL)
        PLAN_FAST(FOP_GREATER_EQUAL) PLAN_FAST(FOP_EQUAL) PLAN_FAST(FOP_NOT_EQUAL)
#undef PLAN_FAST
        case OP_VECTOR:
            vm.trace_blk = op->blk;
            vm.trace_pos = op->pos;
            r[op->out] = call_vector(p, *op, r);
            op++;
            continue;
        case OP_CALL: {
            uint64_t changes = vm.word_changes;
            r[op->out] = call_script(p, *op, r);
            // A call that ran through plans alone set no word and made no frame.
            if (vm.unwind || (vm.word_changes != changes && (p->epoch != vm.frame_epoch || !guards_hold(p, args))))
                walked = true;
            op++;
            continue;
        }
        case OP_LOAD: r[op->out] = *op->slot; op++; continue;
        case OP_STORE:
            if ((kFuncTypes >> r[op->in[0]].type) & 1) {
                vm.word_changes++;
                store_function(p, *op, r[op->in[0]]);
                walked = true;
            } else {
                // A value over a value leaves every plan's checks as they were; over a
                // function, another plan (while's other block) checks its words again.
                vm.word_changes += (kFuncTypes >> op->store->type) & 1;
                *op->store = r[op->in[0]];
            }
            op++;
            continue;
        case OP_MOVE: r[op->out] = r[op->in[0]]; op++; continue;
        case OP_NONE: r[op->out] = val_none(); op++; continue;
        case OP_TEST:
            op = truthy(r[op->in[0]]) == (bool)op->aux ? op + 1 : p->ops + op->target;
            continue;
        case OP_JUMP: op = p->ops + op->target; continue;
        case OP_STMT:
            poll_interrupt();
            if (walked || !unchanged(p, op->seq)) {
                r[op->out] = walk_on(p, f, args, op->blk, op->pos);
                if (vm.unwind || op->aux) {
                    *out = r[op->out];
                    return true;
                }
                walked = true;
                op = p->ops + op->target;
                continue;
            }
            op++;
            continue;
        case OP_END:
            if (op->aux && (walked || !unchanged(p, op->seq))) {
                *out = walk_on(p, f, args, op->blk, op->pos);
                return true;
            }
            *out = r[op->in[0]];
            return walked;
        default: __builtin_unreachable();
        }
    }
}

// Every block the plan was made from is unchanged: the count of writes is taken as seen.
__attribute__((noinline)) bool sources_hold(Plan* p) {
    for (int32_t q = 0; q < p->nseqs; q++)
        if (!seq_holds(p, q)) return false;
    p->writes = vm.block_writes;
    return true;
}

// The slots and blocks the plan was made from are as they were: only a word's value may
// differ (then the plan holds again once the word does).
inline bool made_for_now(Plan* p) {
    return p->epoch == vm.frame_epoch && (p->writes == vm.block_writes || sources_hold(p));
}

inline bool plan_holds(Plan* p, const Value* args) { return made_for_now(p) && guards_hold(p, args); }

// The plan made again after the epoch moved or the body changed; false to walk this call.
__attribute__((noinline)) bool replan(Func* f, const Value* args) {
    Plan* old = f->plan ? for_call(f->plan, args) : nullptr;
    if (old && made_for_now(old)) return false;  // a word holds something else for now: walked till it does
    if (f->plan && f->plan->running) return false;  // an outer call runs it (a walked part called f)
    free(f->plan);
    f->plan = make_plan(f);
    f->plan_state = f->plan ? PLAN_MADE : PLAN_NONE;
    return f->plan && plan_holds(for_call(f->plan, args), args);
}

// Q2_NOPLAN=1 walks every body: the plans' answers can be checked against the walk's. So
// does Q2_SETTRACE, whose report of certain stores only the walk makes.
bool walk_all() {
    static const bool all =
        (getenv("Q2_NOPLAN") && strcmp(getenv("Q2_NOPLAN"), "0") != 0) || getenv("Q2_SETTRACE") != nullptr;
    return all;
}

// A call that is not the usual one: the first call, a plan to make again, or a word that
// holds something else for now.
__attribute__((noinline)) Plan* plan_for(Func* f, Value* args, int count) {
    if (f->plan_state == PLAN_UNKNOWN) {  // functions called once are not planned
        f->plan_state = walk_all() ? PLAN_NONE : PLAN_CALLED;
        return nullptr;
    }
    if (count != f->nslots || vm.unwind) return nullptr;
    Plan* p = f->plan ? for_call(f->plan, args) : nullptr;
    if (p && plan_holds(p, args)) return p;
    return replan(f, args) ? for_call(f->plan, args) : nullptr;
}

// ---- loop bodies ------------------------------------------------------------------------

// The collector marks what the loop bodies' registers hold: a run's temporaries, and the
// values a past run left there (kept until a run overwrites them).
void trace_body_plans() {
    for (const Interp::BodyPlan& e : vm.body_plans)
        if (e.plan) gc_mark_cells(e.plan->regs, (size_t)e.plan->nregs);
}

constexpr uint32_t kNeverPlanned = UINT32_MAX;

// Series headers lie 24 bytes apart: consecutive ones take consecutive entries.
Interp::BodyPlan& body_entry(Series* blk) {
    return vm.body_plans[(reinterpret_cast<uintptr_t>(blk) >> 3) % std::size(vm.body_plans)];
}

// A run that is not the usual one: the block's first runs, another block in its entry, a
// plan to make again, or a word that holds something else for now.
__attribute__((noinline)) Plan* body_plan_for(Series* blk) {
    Interp::BodyPlan& e = body_entry(blk);
    if (e.plan && e.plan->running) return nullptr;  // a run under way walks this part: kept
    if (e.blk != blk || e.frees != vm.watched_frees) {  // the entry is another block's, or stale
        free(e.plan);
        e = {blk, nullptr, vm.watched_frees, walk_all() ? kNeverPlanned : 1};
        return nullptr;
    }
    if (vm.unwind) return nullptr;
    if (!e.plan) {
        if (e.runs == kNeverPlanned || ++e.runs < 2) return nullptr;  // made on the second run
        e.plan = make_block_plan(blk);
        if (!e.plan) e.runs = kNeverPlanned;
    } else if (e.plan->context != vm.current || !plan_holds(e.plan, nullptr)) {
        Plan* old = e.plan;
        if (old->context == vm.current && made_for_now(old)) return nullptr;  // a word holds another value
        free(old);
        e.plan = make_block_plan(blk);
        if (!e.plan) e.runs = kNeverPlanned;
    }
    return e.plan && e.plan->context == vm.current && plan_holds(e.plan, nullptr) ? e.plan : nullptr;
}

}  // namespace

BodyRun plan_run_block(Series* blk, Value* out, uint64_t loop) {
    Interp::BodyPlan& e = body_entry(blk);
    Plan* p = e.plan;
    if (!(e.blk == blk && p && e.frees == vm.watched_frees && p->epoch == vm.frame_epoch &&
          p->writes == vm.block_writes && p->context == vm.current &&
          ((p->clean_loop == loop && p->clean_changes == vm.word_changes) || guards_hold(p, nullptr))) &&
        !(p = body_plan_for(blk)))
        return e.blk == blk && e.runs == kNeverPlanned ? BODY_UNPLANNED : BODY_WALK;
    char here;
    if (vm.depth_left <= p->depth + 2 || (uintptr_t)&here < (uintptr_t)vm.stack_limit + kStackMargin)
        return BODY_WALK;
    if (p->running) return BODY_WALK;  // the registers are the plan's: one run at a time
    poll_interrupt();
    bool walked = run(p, nullptr, nullptr, p->regs, out);
    p->clean_loop = walked || vm.unwind ? 0 : loop;
    p->clean_changes = vm.word_changes;
    if (!vm.unwind) {
        vm.trace_blk = blk;
        vm.trace_pos = blk->len - 1;
    }
    return BODY_RAN;
}

bool plan_call(Func* f, Value* args, int count, Value* out) {
    Plan* p = f->plan;
    if (p && count == p->nslots && p->refined != p) p = for_call(p, args);
    if (!(p && count == p->nslots && p->epoch == vm.frame_epoch && p->writes == vm.block_writes &&
          guards_hold(p, args)) &&
        !(p = plan_for(f, args, count)))
        return false;
    char here;
    if (vm.depth_left <= p->depth + 2 || (uintptr_t)&here < (uintptr_t)vm.stack_limit + kStackMargin)
        return false;  // near the limits: the walk raises where it would
    poll_interrupt();
    Series* body = p->body;
    {
        // The registers: the argument vector itself when it is the argument stack's top
        // (the usual call), the temporaries above it.
        ArgMark mark;
        Value* r = args;
        if (args + count != vm.argsp) {
            r = argstack_alloc(count);
            cells_copy(r, args, count);
        }
        argstack_alloc(p->nregs - count);
        for (int32_t i = 0; i < p->nconsts; i++) r[p->const_regs[i]] = p->consts[i];
        run(p, f, args, r, out);
    }
    if (vm.unwind == 2) {  // a walked part returned
        vm.unwind = 0;
        *out = vm.return_slot;
    } else if (!vm.unwind) {
        vm.trace_blk = body;  // where the walk would have left the trace
        vm.trace_pos = body->len - 1;
    }
    return true;
}
