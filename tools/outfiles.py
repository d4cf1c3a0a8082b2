"""Writing generated files: atomically, and only when their bytes change."""

import os


class OutputDir:
    """Collects what a build writes under one game folder.

    A file is written through a temporary neighbour and renamed into place,
    and left alone when it already holds the same bytes, so a rebuild that
    changes nothing touches nothing. The player's save is never a target.
    """

    PROTECTED = {os.path.join("dat", "my.dat")}

    def __init__(self, root):
        self.root = root
        self.written = []
        self.unchanged = []

    def write(self, relpath, data):
        relpath = os.path.normpath(relpath)
        if relpath in self.PROTECTED:
            raise ValueError("refusing to write the player's save: " + relpath)
        path = os.path.join(self.root, relpath)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    self.unchanged.append(relpath)
                    return
        except FileNotFoundError:
            pass
        tmp = path + ".tmp-build"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
        self.written.append(relpath)
