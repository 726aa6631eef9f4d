#!/usr/bin/env python3
"""An independent writer and reader of protected asset packs, on Python's standard library only.

The tests compare the C++ writer's packs with this one's byte for byte and decode each side's packs
with the other side's reader, so a misreading of the format cannot hide in shared code.

  protected_pack.py write KEY ASSET_PATH CONTENT_FILE PACK [--gzip]
  protected_pack.py read KEY PACK OUTPUT_FILE      (exit 0 when the pack decodes and its tag matches)
"""
import gzip
import hashlib
import struct
import sys

RAW_MAGIC = b"QPAKF101"
GZIP_MAGIC = b"QPAKF201"


def scramble(data, key, asset_path):
    keystream = hashlib.sha256((key + asset_path).encode("utf-8")).digest()
    return bytes(b ^ keystream[i % 32] for i, b in enumerate(data))


def tag_of(content, key, asset_path):
    return hashlib.sha256((key + hashlib.sha256(content).hexdigest() + asset_path).encode("utf-8")).digest()


def write(key, asset_path, content, use_gzip):
    stored = gzip.compress(content) if use_gzip else content
    path = asset_path.encode("utf-8")
    return ((GZIP_MAGIC if use_gzip else RAW_MAGIC) + struct.pack("<i", len(path)) + path
            + struct.pack("<q", len(content)) + tag_of(content, key, asset_path) + scramble(stored, key, asset_path))


def read(key, pack):
    magic = pack[:8]
    if magic not in (RAW_MAGIC, GZIP_MAGIC):
        raise ValueError("not a pack")
    (length,) = struct.unpack_from("<i", pack, 8)
    asset_path = pack[12:12 + length].decode("utf-8")
    (size,) = struct.unpack_from("<q", pack, 12 + length)
    tag = pack[20 + length:52 + length]
    stored = scramble(pack[52 + length:], key, asset_path)
    content = gzip.decompress(stored) if magic == GZIP_MAGIC else stored[:size]
    if len(content) != size or tag_of(content, key, asset_path) != tag:
        raise ValueError("tag or size mismatch")
    return content


def main(argv):
    if len(argv) >= 5 and argv[1] == "write":
        with open(argv[4], "rb") as source:
            content = source.read()
        with open(argv[5], "wb") as out:
            out.write(write(argv[2], argv[3], content, "--gzip" in argv[6:]))
        return 0
    if len(argv) == 5 and argv[1] == "read":
        with open(argv[3], "rb") as source:
            content = read(argv[2], source.read())
        with open(argv[4], "wb") as out:
            out.write(content)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
