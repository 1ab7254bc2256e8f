"""The control file as a user edits it in the roads checks: its lines,
found by the comment heading each, and their fields."""


def numbers(line):
    return line.split()


def fmt(values):
    return " " + " ".join(values)


class Kvc:
    """The lines of a control file, found by the comment heading each."""

    def __init__(self, path):
        self.path = path
        self.lines = open(path).read().split("\n")

    def save(self):
        with open(self.path, "w") as f:
            f.write("\n".join(self.lines))

    def heads(self, head):
        """The indices of every line headed `head` (blanks ignored)."""
        key = head.replace(" ", "")
        return [k for k, line in enumerate(self.lines) if line.replace(" ", "").startswith(key)]

    def after(self, head, offset=1):
        found = self.heads(head)
        if not found:
            raise SystemExit("%s: no line '%s'" % (self.path, head))
        return found[0] + offset

    def set_fields(self, k, changes):
        v = numbers(self.lines[k])
        for i, value in changes.items():
            v[i] = value
        self.lines[k] = fmt(v)

    def refine(self, head, which, every=False):
        """Code 1 (a new parameter) on the fields `which` of the values below
        `head` that are not refined yet: below the first such line, or below
        each (every phase) with `every`."""
        for k in self.heads(head)[:None if every else 1]:
            c = numbers(self.lines[k + 2])
            for i in which:
                if float(c[i]) == 0.0:
                    c[i] = "1.00"
            self.lines[k + 2] = fmt(c)
        if not self.heads(head):
            raise SystemExit("%s: no line '%s'" % (self.path, head))

    def atoms(self):
        """(index of the value line, label, fields, index of the beta line or None)."""
        k = self.after("!Atom ")
        if self.lines[k].startswith("!    beta11"):
            k += 1
        out = []
        while not self.lines[k].startswith("!"):
            f = numbers(self.lines[k])
            aniso = int(f[9]) in (2, 3)
            out.append((k, f[0], f, k + 2 if aniso else None))
            k += 4 if aniso else 2
        return out

    def parameter_count(self):
        return int(next(line for line in self.lines if "!Number of refined parameters" in line).split()[0])
