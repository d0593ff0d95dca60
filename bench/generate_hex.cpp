// Writes a seeded Intel HEX file of about the given size to standard output:
// data records of 32 bytes each, with an extended linear address record
// whenever the address crosses a 64 KiB boundary, starting at an upper address
// the seed picks, so the file spans a wide address range as a flash image does.
// It ends with a start linear address record and the end record.
//
//   orvane_generate_hex SIZE [SEED]
//
// SIZE is in bytes and may end in K, M or G (powers of 1024). The same size and
// seed always give the same file. The output is written in large blocks, so a
// file of gigabytes takes seconds and no memory to speak of.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned record_data_length = 32;
constexpr std::size_t output_block_size = 1 << 20;
constexpr char hex_digits[] = "0123456789ABCDEF";

struct generator {
    std::uint64_t random_state;
    std::uint32_t address; // full 32-bit load address of the next data record
    char block[output_block_size];
    std::size_t used;
    unsigned long long written;
};

// xorshift64*: fast, seedable, and good enough for data bytes.
std::uint8_t next_random_byte(generator& state)
{
    state.random_state ^= state.random_state >> 12;
    state.random_state ^= state.random_state << 25;
    state.random_state ^= state.random_state >> 27;
    return static_cast<std::uint8_t>((state.random_state * 0x2545F4914F6CDD1DULL) >> 56);
}

int flush_block(generator& state)
{
    if (std::fwrite(state.block, 1, state.used, stdout) != state.used) {
        return -1;
    }
    state.written += state.used;
    state.used = 0;
    return 0;
}

// One record with its checksum and a line feed.
int put_record(generator& state, unsigned address, unsigned type, const std::uint8_t* data, unsigned count)
{
    if (state.used + 16 + 2 * count > output_block_size && flush_block(state) < 0) {
        return -1;
    }
    char* out = state.block + state.used;
    unsigned sum = count + (address >> 8) + (address & 0xFFU) + type;
    const auto put_byte = [&out](unsigned value) {
        *out++ = hex_digits[(value >> 4) & 0xFU];
        *out++ = hex_digits[value & 0xFU];
    };
    *out++ = ':';
    put_byte(count);
    put_byte(address >> 8);
    put_byte(address & 0xFFU);
    put_byte(type);
    for (unsigned i = 0; i < count; ++i) {
        put_byte(data[i]);
        sum += data[i];
    }
    put_byte((0x100U - (sum & 0xFFU)) & 0xFFU);
    *out++ = '\n';
    state.used = static_cast<std::size_t>(out - state.block);
    return 0;
}

int put_upper_address(generator& state)
{
    const std::uint8_t upper[2] = {static_cast<std::uint8_t>(state.address >> 24),
                                   static_cast<std::uint8_t>(state.address >> 16)};
    return put_record(state, 0, 0x04, upper, 2);
}

unsigned long long parse_size(const char* text)
{
    char* end = nullptr;
    unsigned long long size = std::strtoull(text, &end, 10);
    switch (*end) {
    case 'G': size <<= 10; [[fallthrough]];
    case 'M': size <<= 10; [[fallthrough]];
    case 'K': size <<= 10; break;
    default: break;
    }
    return size;
}

int generate(generator& state, unsigned long long size)
{
    // Start on a 64 KiB boundary in the lower half of the 4 GiB space, so a
    // file of any size keeps 04 records with growing values.
    state.address = static_cast<std::uint32_t>(next_random_byte(state)) << 16;
    if (put_upper_address(state) < 0) {
        return -1;
    }
    std::uint8_t data[record_data_length];
    while (state.written + state.used < size) {
        for (std::uint8_t& byte : data) {
            byte = next_random_byte(state);
        }
        if (put_record(state, state.address & 0xFFFFU, 0x00, data, record_data_length) < 0) {
            return -1;
        }
        state.address += record_data_length;
        if ((state.address & 0xFFFFU) == 0 && put_upper_address(state) < 0) {
            return -1;
        }
    }
    const std::uint8_t entry[4] = {0, 0, 1, 0};
    if (put_record(state, 0, 0x05, entry, 4) < 0 || put_record(state, 0, 0x01, nullptr, 0) < 0) {
        return -1;
    }
    return flush_block(state);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s SIZE[K|M|G] [SEED]\n", argv[0]);
        return 2;
    }
    static generator state{};
    state.random_state = (argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1) * 0x9E3779B97F4A7C15ULL + 1;
    if (generate(state, parse_size(argv[1])) < 0 || std::fflush(stdout) != 0) {
        std::perror("orvane_generate_hex");
        return 1;
    }
    return 0;
}
