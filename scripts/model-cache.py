"""The model hub's cache, checked and mended, for scripts/fetch-models (run with the project's Python).

    model-cache.py check <remembered.tsv> <model> <file>...   exit 0 when every file is in the cache and intact
    model-cache.py fetch <remembered.tsv> <model> <file>...   fetches what is missing or damaged, checks it

The cache keeps each file of a snapshot as a link to a blob named by the hub's digest of the file: the
SHA-256 of its contents for a file kept in LFS, the git blob id (SHA-1 of "blob <size>\\0" and the
contents) for a small one. `check` compares each blob with its own name, without asking the hub; a blob
found intact is remembered by path, size and modification time, so that it is hashed once. `fetch` asks
the hub for its listing (sizes, SHA-256s, blob ids), fetches each file that is missing, damaged or not the
hub's, and checks what it got against that listing.
"""

import hashlib
import os
import sys

from huggingface_hub import HfApi, constants, hf_hub_download


def model_folder(model):
    return os.path.join(constants.HF_HUB_CACHE, "models--" + model.replace("/", "--"))


def snapshot(model):
    """The snapshot folder that refs/main names, or None."""
    folder = model_folder(model)
    try:
        with open(os.path.join(folder, "refs", "main"), encoding="utf-8") as reference:
            commit = reference.read().strip()
    except OSError:
        return None
    path = os.path.join(folder, "snapshots", commit)
    return path if commit and "/" not in commit and os.path.isdir(path) else None


def digests(path):
    """The file's SHA-256 and git blob id, read once."""
    sha256 = hashlib.sha256()
    blob = hashlib.sha1()
    blob.update(b"blob %d\0" % os.path.getsize(path))
    with open(path, "rb") as data:
        for chunk in iter(lambda: data.read(1 << 20), b""):
            sha256.update(chunk)
            blob.update(chunk)
    return sha256.hexdigest(), blob.hexdigest()


def load_remembered(path):
    known = set()
    try:
        with open(path, encoding="utf-8") as lines:
            for line in lines:
                known.add(line.rstrip("\n"))
    except OSError:
        pass
    return known


def stamp(blob):
    status = os.stat(blob)
    return f"{blob}\t{status.st_size}\t{status.st_mtime_ns}"


def blob_fault(blob, known):
    """None when the blob matches the digest it is named by, else what is wrong with it."""
    if not os.path.isfile(blob):
        return "missing"
    if stamp(blob) in known:
        return None
    name = os.path.basename(blob)
    sha256, blob_id = digests(blob)
    if name not in (sha256, blob_id):
        return "damaged (its contents do not match the hub's digest it is kept under)"
    known.add(stamp(blob))
    return None


def local_faults(model, files, known):
    """{file: fault} of the files not intact in the cache."""
    folder = snapshot(model)
    if folder is None:
        return {name: "missing" for name in files}
    faults = {}
    for name in files:
        link = os.path.join(folder, name)
        fault = blob_fault(os.path.realpath(link), known) if os.path.lexists(link) else "missing"
        if fault:
            faults[name] = fault
    return faults


def save_remembered(path, known):
    # Only blobs still there, so the list does not grow with every fetch.
    kept = sorted(line for line in known if os.path.isfile(line.split("\t")[0]))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".new"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write("".join(line + "\n" for line in kept))
    os.replace(temporary, path)


def hub_fault(path, entry):
    """None when the file at `path` is the one the hub lists, else what differs."""
    size = os.path.getsize(path)
    expected_size = entry.lfs.size if entry.lfs else entry.size
    if expected_size is not None and size != expected_size:
        return f"{size} bytes where the hub lists {expected_size}"
    sha256, blob_id = digests(path)
    if entry.lfs:
        if sha256 != entry.lfs.sha256:
            return f"SHA-256 {sha256} where the hub lists {entry.lfs.sha256}"
    elif entry.blob_id and blob_id != entry.blob_id:
        return f"git blob id {blob_id} where the hub lists {entry.blob_id}"
    return None


def fetch(model, files, known):
    faults = local_faults(model, files, known)
    listing = {entry.rfilename: entry for entry in HfApi().model_info(model, files_metadata=True).siblings or []}
    whole = True
    if len(faults) == len(files):
        print(f"Fetching {model} from the model hub into its cache ({constants.HF_HUB_CACHE}).")
    for name in files:
        entry = listing.get(name)
        if entry is None:
            print(f"{model}: the hub lists no {name}.", file=sys.stderr)
            whole = False
            continue
        fault = faults.get(name)
        if fault is None:
            # Intact by its own name; still the hub's? (A snapshot of an older commit is another file.)
            fault = hub_fault(os.path.join(snapshot(model), name), entry)
            if fault is None:
                continue
            fault = f"not the hub's ({fault})"
        if fault != "missing" and len(faults) != len(files):
            print(f"{model}: {name} in the cache is {fault}: fetching it again.")
        elif fault == "missing" and len(faults) != len(files):
            print(f"{model}: {name} is missing from the cache: fetching it.")
        path = hf_hub_download(model, name, force_download=fault != "missing")
        got = hub_fault(path, entry)
        if got is not None:
            print(f"{model}: {name} as fetched has {got}.", file=sys.stderr)
            whole = False
            continue
        known.add(stamp(os.path.realpath(path)))
    return whole


def main(arguments):
    mode, remembered, model, files = arguments[1], arguments[2], arguments[3], arguments[4:]
    known = load_remembered(remembered)
    if mode == "check":
        before = set(known)
        faults = local_faults(model, files, known)
        if known != before:
            save_remembered(remembered, known)
        return 0 if not faults else 1
    whole = fetch(model, files, known)
    save_remembered(remembered, known)
    return 0 if whole else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
