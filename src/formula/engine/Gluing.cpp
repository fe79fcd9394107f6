// One gluing pass of the prime-implicant finder, in time proportional to the number of characters.
// Two lines of one length are partners exactly when, for one position k, they differ there and
// agree everywhere else: they fall into the same group "line with position k left out". Each group
// keeps the highest index per distinct character it has seen, as far as a query needs it.
#include "FormulaEngine.h"

#include <cstdint>
#include <vector>

namespace formula {
namespace {

// Dense ids 0, 1, 2, ... for 64-bit keys in the order they are first seen: open addressing, a key
// and its id in one slot, grown as needed so that the table stays as small as the keys allow.
class DenseIds {
public:
    uint32_t idOf(uint64_t key) {
        size_t at = slotOf(key);
        while (m_slots[at].id != kEmpty) {
            if (m_slots[at].key == key)
                return m_slots[at].id;
            at = (at + 1) & m_mask;
        }
        m_slots[at] = Slot{key, m_next};
        if (2 * size_t(++m_next) > m_slots.size())
            grow();
        return m_next - 1;
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    struct Slot {
        uint64_t key;
        uint32_t id;
    };

    size_t slotOf(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ULL) >> m_shift); }

    void grow() {
        std::vector<Slot> old(m_slots.size() * 2, Slot{0, kEmpty});
        old.swap(m_slots);
        --m_shift;
        m_mask = m_slots.size() - 1;
        for (const Slot& slot : old)
            if (slot.id != kEmpty) {
                size_t at = slotOf(slot.key);
                while (m_slots[at].id != kEmpty)
                    at = (at + 1) & m_mask;
                m_slots[at] = slot;
            }
    }

    std::vector<Slot> m_slots = std::vector<Slot>(1024, Slot{0, kEmpty});
    int m_shift = 64 - 10;
    size_t m_mask = 1023;
    uint32_t m_next = 0;
};

// The lines of one group seen so far: the highest index, its character at the left-out position,
// and the highest index among lines with another character there.
struct Group {
    qsizetype best = -1;
    qsizetype other = -1;
    char16_t bestChar = 0;

    // Lines arrive in increasing index order, so each one is the new highest.
    void add(qsizetype index, char16_t ch) {
        if (best >= 0 && ch != bestChar)
            other = best;
        best = index;
        bestChar = ch;
    }
    // The highest index in the group whose character differs from `ch`; -1 when there is none.
    qsizetype partnerOf(char16_t ch) const { return ch != bestChar ? best : other; }
};

const char16_t* unitsOf(const QString& line) {
    return reinterpret_cast<const char16_t*>(line.constData());
}

} // namespace

int CountDifferences(const QString& first, const QString& second) {
    if (first.size() != second.size())
        return 2;
    int d = 0;
    for (qsizetype i = 0; i < first.size(); ++i)
        d += first[i] != second[i];
    return d;
}

QStringList GlueOnce(const QStringList& lines) {
    const qsizetype n = lines.size();
    std::vector<size_t> start(size_t(n) + 1, 0); // line x's characters at start[x] .. start[x + 1) - 1
    for (qsizetype x = 0; x < n; ++x)
        start[x + 1] = start[x] + size_t(lines[x].size());
    const size_t total = start[n];

    // Exact names for the first k and the last k characters of a line: nodes of a prefix and a
    // suffix trie, numbered as they are met (0 is the empty text). Equal names mean equal texts.
    // The group of line x at position k is named by its first k characters and those after k.
    DenseIds prefixNodes, suffixNodes, groupIds;
    std::vector<uint32_t> groupOf(total);
    std::vector<Group> groups;
    std::vector<uint32_t> suffix; // suffix[k]: the characters from k on, of the current line
    for (qsizetype x = 0; x < n; ++x) {
        const char16_t* s = unitsOf(lines[x]);
        const size_t len = size_t(lines[x].size());
        suffix.assign(len + 1, 0);
        for (size_t k = len; k-- > 1;)
            suffix[k] = suffixNodes.idOf(uint64_t(suffix[k + 1]) << 16 | s[k]) + 1;
        uint32_t prefix = 0;
        for (size_t k = 0; k < len; ++k) {
            const uint32_t g = groupIds.idOf(uint64_t(prefix) << 32 | suffix[k + 1]);
            if (g == groups.size())
                groups.emplace_back();
            groups[g].add(x, s[k]);
            groupOf[start[x] + k] = g;
            if (k + 1 < len)
                prefix = prefixNodes.idOf(uint64_t(prefix) << 16 | s[k]) + 1;
        }
    }

    // A line differs from its partner of the highest index at one position only.
    QStringList output;
    output.reserve(n);
    for (qsizetype x = 0; x < n; ++x) {
        const char16_t* s = unitsOf(lines[x]);
        const size_t len = size_t(lines[x].size());
        qsizetype partner = -1;
        size_t at = 0;
        for (size_t k = 0; k < len; ++k) {
            const qsizetype p = groups[groupOf[start[x] + k]].partnerOf(s[k]);
            if (p > partner) {
                partner = p;
                at = k;
            }
        }
        QString out = lines[x];
        if (partner >= 0)
            out[qsizetype(at)] = QLatin1Char('-');
        output.append(out);
    }
    return output;
}

} // namespace formula
