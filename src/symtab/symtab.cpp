#include "symtab/symtab.h"

#include "input/input.h"
#include "run/run.h"
#include "scan/scan.h"
#include "symtab/pool.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t w)
{
    h ^= w;
    h *= 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 29);
}

std::uint64_t hash_bytes(const char* p, std::size_t n, std::uint64_t h)
{
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = mix(h, w);
    }
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    return mix(h, w ^ (std::uint64_t(n) << 56));
}

ref_entry* new_ref()
{
    auto* r = static_cast<ref_entry*>(pool_alloc(sizeof(ref_entry)));
    r->next = nullptr;
    r->line = line_no;
    return r;
}

sym_node* new_node(std::uint64_t h)
{
    std::size_t width = std::size_t(settings.sym_len) + 2;
    auto* node = static_cast<sym_node*>(pool_alloc(sizeof(sym_node)));
    char* key = static_cast<char*>(pool_alloc(key_length() + 1));
    make_sort_key(token, key);
    std::memcpy(key + width, token, width);
    std::memcpy(key + 2 * width, file_tag, 8);
    key[key_length()] = '\0';
    node->key = key;
    node->first_ref = node->last_ref = new_ref();
    node->hash = h;
    return node;
}

void grow(sym_tree& tree)
{
    std::size_t size = tree.slots.empty() ? 1024 : 2 * tree.slots.size();
    tree.slots.assign(size, nullptr);
    for (sym_node* n : tree.nodes) {
        std::size_t i = n->hash & (size - 1);
        while (tree.slots[i]) i = (i + 1) & (size - 1);
        tree.slots[i] = n;
    }
}

} // namespace

std::size_t key_length() { return 2 * std::size_t(settings.sym_len) + 12; }

void make_sort_key(const char* tok, char* out)
{
    std::size_t width = std::size_t(settings.sym_len) + 2;
    std::size_t n = 0;
    for (std::size_t i = 0; i < width; ++i) {
        char c = tok[i];
        if (c == '(' || c == ')') continue;
        out[n++] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    std::memset(out + n, ' ', width - n);
}

void enter_token(sym_tree& tree)
{
    std::size_t width = std::size_t(settings.sym_len) + 2;
    std::uint64_t tag;
    std::memcpy(&tag, file_tag, 8);
    std::uint64_t h = mix(hash_bytes(token, width, 0), tag);
    if (2 * (tree.nodes.size() + 1) > tree.slots.size()) grow(tree);
    std::size_t mask = tree.slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        sym_node* n = tree.slots[i];
        if (!n) {
            n = new_node(h);
            tree.slots[i] = n;
            tree.nodes.push_back(n);
            return;
        }
        if (n->hash == h && std::memcmp(n->key + width, token, width) == 0 &&
            std::memcmp(n->key + 2 * width, file_tag, 8) == 0) {
            ref_entry* r = new_ref();
            n->last_ref->next = r;
            n->last_ref = r;
            return;
        }
    }
}

void tree_clear(sym_tree& tree)
{
    // A small file after a large one should not pay for clearing a large index.
    if (tree.slots.size() > 1024 && tree.slots.size() > 8 * tree.nodes.size())
        std::vector<sym_node*>().swap(tree.slots);
    else std::fill(tree.slots.begin(), tree.slots.end(), nullptr);
    tree.nodes.clear();
}

const std::vector<sym_node*>& tree_in_order(sym_tree& tree)
{
    std::size_t len = key_length();
    std::sort(tree.nodes.begin(), tree.nodes.end(), [len](const sym_node* a, const sym_node* b) {
        return std::memcmp(a->key, b->key, len) < 0;
    });
    return tree.nodes;
}
