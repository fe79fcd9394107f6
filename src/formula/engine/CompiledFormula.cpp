// Compiled evaluation: the formula becomes a tree, and for each block of rows the tree is folded
// against what is constant over that block (the high variables are fixed, the six lowest vary
// inside a word in a fixed pattern). What remains runs as word-parallel instructions over
// block-sized vectors that stay in the first-level cache; temporaries are reused as soon as
// their value has been consumed.
#include "FormulaEngine.h"
#include "FormulaTree.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace formula {
namespace {

using tree::Node;
using tree::Op;
using tree::Parser;

using Word = quint64;
constexpr Word AllOnes = ~Word(0);

// The last variable of the list is bit 0 of the row index; row r sits in bit r % 64 of word r /
// 64, and word w lies in block w >> BlockShift.
constexpr int BlockShift = 7;               // 128 words = 8192 rows per block
constexpr int BlockWords = 1 << BlockShift; // 1 KB per vector
// LowPattern[k] has bit j set exactly when bit k of j is set, so it gives row-index bit k over the
// 64 rows of any word; for k = 0 the rows alternate 0, 1, 0, 1.
constexpr Word LowPattern[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                                0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};

// Vector instructions. Vector indices below the number of middle variables are the fixed
// patterns of those variables; the rest are temporaries.
enum class Kind : std::uint8_t { AndVV, AndNotVV, OrVV, XorVV, AndVS, NotAndVS, XorVS };

// The scalar kinds read s and leave b at -1; only the vector-vector kinds read vector b.
struct Instr {
    Kind kind;
    std::int16_t dst, a, b;
    Word s; // scalar operand
};

// Value of a folded subtree: a word pattern repeated in every word, or a vector (inverted or not).
struct Val {
    // When inverted is set, the true value is the complement of the stored vector, so negation
    // emits no instruction; word is meaningful only when isVector is false.
    bool isVector = false;
    bool inverted = false;
    int vec = -1;
    Word word = 0;
};

Val scalar(Word w) {
    return Val{false, false, -1, w};
}

} // namespace

struct CompiledFormula::Program {
    std::vector<Node> nodes;
    int root = -1;
    int n = 0;
    int middle = 0;             // variables that vary between the words of a block
    std::vector<Word> patterns; // middle * BlockWords
    int maxTemps = 0;
};

namespace {

using Program = CompiledFormula::Program;

// Per-call state: the instruction list of the current block, the temporaries and their free list.
struct BlockRunner {
    const Program& p;
    std::vector<Instr> code;
    std::vector<int> freeTemps;
    std::vector<Word> temps;
    Word blockIndex = 0;

    // At least one temporary is allocated even when maxTemps is zero; each binary node emits at
    // most one instruction, so the node count bounds the code.
    explicit BlockRunner(const Program& prog) : p(prog) {
        temps.resize(size_t(std::max(p.maxTemps, 1)) * BlockWords);
        code.reserve(p.nodes.size());
    }

    bool isTemp(const Val& v) const { return v.isVector && v.vec >= p.middle; }
    void release(const Val& v) {
        if (isTemp(v))
            freeTemps.push_back(v.vec);
    }
    // Writing in place works because every instruction is element-wise and reads word i of its
    // operands before writing word i. Both operands are consumed, so b's temporary is freed when
    // a's is reused.
    int allocate(const Val& a, const Val& b) {
        // The result overwrites an operand's temporary when there is one.
        if (isTemp(a)) {
            release(b);
            return a.vec;
        }
        if (isTemp(b))
            return b.vec;
        if (freeTemps.empty()) { // never expected: the static count covers every fold
            freeTemps.push_back(p.middle + int(temps.size() / BlockWords));
            temps.resize(temps.size() + BlockWords);
        }
        const int t = freeTemps.back();
        freeTemps.pop_back();
        return t;
    }
    Val emitOp(Kind k, const Val& a, const Val& b, Word s, bool inverted) {
        const int dst = allocate(a, b);
        code.push_back(Instr{k, std::int16_t(dst), std::int16_t(a.vec), std::int16_t(b.vec), s});
        return Val{true, inverted, dst, 0};
    }

    Val leaf(const Node& nd) const {
        if (nd.kind == Node::Constant)
            return scalar(nd.value ? AllOnes : 0);
        // Variable v, its position in the list, is row-index bit n-1-v. Bits 0 to 5 vary inside a
        // word, the next middle bits vary between a block's words, and the rest are constant over
        // the block and read from blockIndex. Example: n = 15, middle = 7, v = 0 gives bit 14,
        // which is bit 1 of blockIndex.
        const int bit = p.n - 1 - nd.value;
        if (bit < 6)
            return scalar(LowPattern[bit]);
        if (bit < 6 + p.middle)
            return Val{true, false, bit - 6, 0};
        return scalar(((blockIndex >> (bit - 6 - p.middle)) & 1) ? AllOnes : 0);
    }

    Val fold(int idx) {
        const Node& nd = p.nodes[size_t(idx)];
        Val v;
        if (nd.kind != Node::Binary) {
            v = leaf(nd);
        } else {
            // The operand whose subtree has the larger need is folded first; on a tie the left one
            // is.
            const bool rightFirst = p.nodes[size_t(nd.right)].need > p.nodes[size_t(nd.left)].need;
            Val a, b;
            if (rightFirst) {
                b = fold(nd.right);
                a = fold(nd.left);
            } else {
                a = fold(nd.left);
                b = fold(nd.right);
            }
            v = combine(nd.op, a, b);
        }
        if (nd.negated) {
            v.inverted = !v.inverted;
            v.word = ~v.word;
        }
        return v;
    }

    // Computes a ^ b ^ r. An all-zero or all-one scalar only toggles the vector's inversion flag,
    // so the vector is reused and nothing is emitted; only a mixed scalar becomes an XorVS.
    Val xorCore(const Val& a, const Val& b, bool r) {
        const Word rm = r ? AllOnes : 0;
        if (!a.isVector && !b.isVector)
            return scalar(a.word ^ b.word ^ rm);
        if (a.isVector && b.isVector)
            return emitOp(Kind::XorVV, a, b, 0, a.inverted ^ b.inverted ^ r);
        const Val& v = a.isVector ? a : b;
        const Word s = a.isVector ? b.word : a.word;
        if (s == 0 || s == AllOnes) {
            Val out = v;
            out.inverted ^= r ^ (s == AllOnes);
            return out;
        }
        return emitOp(Kind::XorVS, v, scalar(0), s, v.inverted ^ r);
    }

    // and(a ^ pa, b ^ pb) ^ r
    Val andCore(const Val& a, bool pa, const Val& b, bool pb, bool r) {
        const Word rm = r ? AllOnes : 0;
        if (!a.isVector && !b.isVector)
            return scalar(((a.word ^ (pa ? AllOnes : 0)) & (b.word ^ (pb ? AllOnes : 0))) ^ rm);
        // With one vector and one scalar s, s = 0 makes the result the constant r and frees the
        // vector. An all-ones s passes the vector through with adjusted flags. Any other s masks
        // it, and NotAndVS reads the vector complemented.
        if (a.isVector != b.isVector) {
            const bool aVec = a.isVector;
            const Val& v = aVec ? a : b;
            const Word s = aVec ? (b.word ^ (pb ? AllOnes : 0)) : (a.word ^ (pa ? AllOnes : 0));
            const bool vi = v.inverted ^ (aVec ? pa : pb);
            if (s == 0) {
                release(v);
                return scalar(rm);
            }
            if (s == AllOnes) {
                Val out = v;
                out.inverted = vi ^ r;
                return out;
            }
            return emitOp(vi ? Kind::NotAndVS : Kind::AndVS, v, scalar(0), s, r);
        }
        // The effective inversions choose the instruction; when both operands are inverted, De
        // Morgan gives ~x & ~y = ~(x | y), hence OrVV with the result flag negated.
        const bool ai = a.inverted ^ pa, bi = b.inverted ^ pb;
        if (!ai && !bi)
            return emitOp(Kind::AndVV, a, b, 0, r);
        if (!ai && bi)
            return emitOp(Kind::AndNotVV, a, b, 0, r);
        if (ai && !bi)
            return emitOp(Kind::AndNotVV, b, a, 0, r);
        return emitOp(Kind::OrVV, a, b, 0, !r);
    }

    // Each operator is an and or an xor with negated inputs or output: a | b = ~(~a & ~b), a -> b
    // = ~(a & ~b), and eqv is a negated xor.
    Val combine(Op op, const Val& a, const Val& b) {
        switch (op) {
        case Op::And:
            return andCore(a, false, b, false, false);
        case Op::Nand:
            return andCore(a, false, b, false, true);
        case Op::Or:
            return andCore(a, true, b, true, true);
        case Op::Nor:
            return andCore(a, true, b, true, false);
        case Op::Imp:
            return andCore(a, false, b, true, true);
        case Op::Eqv:
            return xorCore(a, b, true);
        case Op::Xor:
            return xorCore(a, b, false);
        }
        return scalar(0);
    }

    // Every dst comes from allocate, which hands out only temporaries, so the const patterns are
    // never written.
    Word* vec(int i) {
        return i < p.middle ? const_cast<Word*>(p.patterns.data()) + size_t(i) * BlockWords
                            : temps.data() + size_t(i - p.middle) * BlockWords;
    }

    void run();

    // Evaluates block `block` and writes its words [from, to) to out.
    void block(Word index, int from, int to, Word* out) {
        // Code is rebuilt for each block because the high variables fold to different constants in
        // each one. The free list is refilled in descending order, so the lowest temporary is
        // handed out first.
        blockIndex = index;
        code.clear();
        freeTemps.clear();
        for (int t = p.maxTemps - 1; t >= 0; --t)
            freeTemps.push_back(p.middle + t);
        const Val v = fold(p.root);
        run();
        if (!v.isVector) {
            std::fill(out, out + (to - from), v.word);
            return;
        }
        const Word* src = vec(v.vec);
        const Word inv = v.inverted ? AllOnes : 0;
        for (int i = from; i < to; ++i)
            *out++ = src[i] ^ inv;
    }
};

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
// GCC builds an AVX2 version and a default version of the marked function and picks one at load
// time from the processor's features.
#define FORMULA_MULTIVERSION __attribute__((target_clones("avx2", "default")))
#else
#define FORMULA_MULTIVERSION
#endif

using Lane = Word __attribute__((vector_size(32)));

// Works four words at a time through a 32-byte vector type; memcpy loads and stores need no
// alignment, and d may equal a or b.
template <typename F>
__attribute__((always_inline)) inline void binaryLoop(Word* d, const Word* a, const Word* b, F f) {
    for (int i = 0; i < BlockWords; i += 4) {
        Lane x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        const Lane r = f(x, y);
        std::memcpy(d + i, &r, sizeof r);
    }
}

template <typename F>
__attribute__((always_inline)) inline void scalarLoop(Word* d, const Word* a, Word s, F f) {
    const Lane y = {s, s, s, s};
    for (int i = 0; i < BlockWords; i += 4) {
        Lane x;
        std::memcpy(&x, a + i, sizeof x);
        const Lane r = f(x, y);
        std::memcpy(d + i, &r, sizeof r);
    }
}

FORMULA_MULTIVERSION
void execute(const Instr* code, size_t count, const Word* patterns, int middle, Word* temps) {
    const auto vec = [&](int i) {
        return i < middle ? const_cast<Word*>(patterns) + size_t(i) * BlockWords
                          : temps + size_t(i - middle) * BlockWords;
    };
    for (size_t k = 0; k < count; ++k) {
        const Instr& in = code[k];
        Word* d = vec(in.dst);
        const Word* a = vec(in.a);
        switch (in.kind) {
        case Kind::AndVV:
            binaryLoop(d, a, vec(in.b), [](Lane x, Lane y) { return x & y; });
            break;
        case Kind::AndNotVV:
            binaryLoop(d, a, vec(in.b), [](Lane x, Lane y) { return x & ~y; });
            break;
        case Kind::OrVV:
            binaryLoop(d, a, vec(in.b), [](Lane x, Lane y) { return x | y; });
            break;
        case Kind::XorVV:
            binaryLoop(d, a, vec(in.b), [](Lane x, Lane y) { return x ^ y; });
            break;
        case Kind::AndVS:
            scalarLoop(d, a, in.s, [](Lane x, Lane y) { return x & y; });
            break;
        case Kind::NotAndVS:
            scalarLoop(d, a, in.s, [](Lane x, Lane y) { return ~x & y; });
            break;
        case Kind::XorVS:
            scalarLoop(d, a, in.s, [](Lane x, Lane y) { return x ^ y; });
            break;
        }
    }
}

void BlockRunner::run() {
    execute(code.data(), code.size(), p.patterns.data(), p.middle, temps.data());
}

bool validVariableList(const QByteArray& vars) {
    // Accepts at most MaxVariables lowercase letters in strictly ascending order, which also rules
    // out repeats; an empty list passes.
    if (vars.size() > MaxVariables)
        return false;
    for (qsizetype i = 0; i < vars.size(); ++i)
        if (vars[i] < 'a' || vars[i] > 'z' || (i > 0 && vars[i] <= vars[i - 1]))
            return false;
    return true;
}

} // namespace

CompiledFormula::CompiledFormula(const Formula& formula, const QByteArray& variables)
    : m_program(std::make_unique<Program>()) {
    if (!CheckFormula(formula).sound())
        throw std::invalid_argument("CompiledFormula: the formula is not sound");
    if (!validVariableList(variables))
        throw std::invalid_argument("CompiledFormula: bad variable list");
    Program& p = *m_program;
    p.nodes.reserve(size_t(formula.size()));
    p.root = Parser(formula, variables, p.nodes).parse();
    p.n = int(variables.size());
    // Up to six variables vary inside a word and up to seven more across a block's 128 words: n =
    // 10 gives middle = 4, and n = 20 gives middle = 7.
    p.middle = std::clamp(p.n - 6, 0, BlockShift);
    p.maxTemps = p.nodes[size_t(p.root)].need + 1;
    p.patterns.resize(size_t(p.middle) * BlockWords);
    // Pattern q fills word i when bit q of i is set, which is row-index bit 6 + q in that word.
    for (int q = 0; q < p.middle; ++q)
        for (int i = 0; i < BlockWords; ++i)
            p.patterns[size_t(q) * BlockWords + size_t(i)] = ((i >> q) & 1) ? AllOnes : 0;
}

CompiledFormula::~CompiledFormula() = default;
CompiledFormula::CompiledFormula(CompiledFormula&&) noexcept = default;
CompiledFormula& CompiledFormula::operator=(CompiledFormula&&) noexcept = default;

int CompiledFormula::variableCount() const {
    return m_program->n;
}
quint64 CompiledFormula::rowCount() const {
    return quint64(1) << m_program->n;
}
quint64 CompiledFormula::wordCount() const {
    return (rowCount() + 63) / 64;
}

void CompiledFormula::evaluateWords(quint64 firstWord, quint64 count, quint64* out) const {
    // Words past the end of the table are dropped from the request, and an empty request writes
    // nothing.
    const quint64 total = wordCount();
    if (firstWord >= total)
        count = 0;
    else
        count = std::min(count, total - firstWord);
    if (count == 0)
        return;
    BlockRunner runner(*m_program);
    quint64 w = firstWord;
    const quint64 end = firstWord + count;
    while (w < end) {
        // Example: firstWord 100 with count 200 runs block 0 over words 100 to 128, block 1 over 0
        // to 128, then block 2 over 0 to 44.
        const quint64 blk = w / BlockWords;
        const int from = int(w % BlockWords);
        const int to = int(std::min<quint64>(BlockWords, end - blk * BlockWords));
        runner.block(blk, from, to, out);
        out += to - from;
        w += quint64(to - from);
    }
    if (m_program->n < 6) // rows past 2^n inside the single word
        out[-1] &= (Word(1) << (1u << m_program->n)) - 1;
}

bool CompiledFormula::valueAt(quint64 row) const {
    // A row outside the table reads as false; otherwise the row's word is evaluated alone and bit
    // row % 64 is taken.
    if (row >= rowCount())
        return false;
    quint64 word = 0;
    evaluateWords(row / 64, 1, &word);
    return (word >> (row % 64)) & 1;
}

} // namespace formula
