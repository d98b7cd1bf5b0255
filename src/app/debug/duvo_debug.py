"""Duvo's debugger driver: runs a program as __main__ and lets Duvo stop and inspect it.

    python duvo_debug.py CHANNEL PROGRAM [ARGUMENT...]

CHANNEL is the number of an inherited socket descriptor, the driver's end of a socket pair whose
other end Duvo holds. Both ways it carries one JSON object per line. The program's own standard
input, output and error are left alone.

On Python 3.12 and later the driver listens through sys.monitoring: only the code objects that
hold a breakpoint get line events, and each line that is not a breakpoint is switched off after
it has run once, so a program runs at full speed until it stops. Older interpreters are traced
with bdb, in the main thread only.
"""

import os
import sys

# Taken before the driver imports anything, see _drop_shadowed_modules.
_KNOWN_MODULES = set(sys.modules)

import _socket
import json

# Older interpreters get only as far as saying so; what the rest needs is imported after that.
MINIMUM_PYTHON = (3, 8)

# A value's text in the variables list is cut here; a container opens with at most this many
# children (the rest is counted).
VALUE_LIMIT = 200
CHILDREN_LIMIT = 300
EXCEPTION_MESSAGE_LIMIT = 1000

CONTINUE = "continue"
STEP_INTO = "step_into"
STEP_OVER = "step_over"
STEP_OUT = "step_out"
RESUME_COMMANDS = (CONTINUE, STEP_INTO, STEP_OVER, STEP_OUT)

REASON_BREAKPOINT = "breakpoint"
REASON_STEP = "step"
REASON_EXCEPTION = "exception"

# The commands connection ended: Duvo is gone, the program runs on undisturbed.
END_OF_COMMANDS = object()

DRIVER_FILE = sys._getframe().f_code.co_filename


# --- the channel ------------------------------------------------------------------------------


class _Connection:
    """The driver's end of the socket pair."""

    def __init__(self, descriptor):
        fd = int(descriptor)
        # Programs the user's program starts must not hold the channel open.
        os.set_inheritable(fd, False)
        self._socket = _socket.socket(_socket.AF_UNIX, _socket.SOCK_STREAM, 0, fd)

    def send(self, message):
        self._socket.sendall(_encode(message))

    def lines(self):
        pending = b""
        while True:
            data = self._socket.recv(65536)
            if not data:
                return
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                yield line

    def close(self):
        """In a forked child: closes the child's copy; the parent's end stays as it is."""
        self._socket.close()


def _encode(message):
    return (json.dumps(message, separators=(",", ":")) + "\n").encode("ascii")


# --- values as the variables list shows them --------------------------------------------------


class _Full(Exception):
    pass


class _Text:
    """Collects the pieces of a value's text and gives up once it is longer than the limit."""

    def __init__(self, limit):
        self.pieces = []
        self.size = 0
        self.limit = limit

    def add(self, piece):
        self.pieces.append(piece)
        self.size += len(piece)
        if self.size > self.limit:
            raise _Full

    def room(self):
        return self.limit - self.size


_CLOSED_FORMS = {list: ("[", "]"), tuple: ("(", ")"), set: ("{", "}"), dict: ("{", "}")}
_EMPTY_FORMS = {list: "[]", tuple: "()", set: "set()", frozenset: "frozenset()", dict: "{}"}


def _string_text(value, room):
    """The repr of a str or bytes, or enough of its head to fill the room."""
    if len(value) <= room:
        return repr(value)
    head = repr(value[: room + 1])
    # The interpreter chooses the quote from the whole string; the head holds the same escapes
    # only when it chose the same one.
    if isinstance(value, bytes):
        single, double, quote = b"'", b'"', head[1]
    else:
        single, double, quote = "'", '"', head[0]
    whole_quote = '"' if (single in value and double not in value) else "'"
    if quote == whole_quote:
        return head[:-1]
    return repr(value)


def _write_value(value, text, open_containers):
    kind = type(value)
    if kind is str or kind is bytes:
        text.add(_string_text(value, text.room()))
        return
    if kind not in _EMPTY_FORMS:
        text.add(repr(value))
        return
    if not value:
        text.add(_EMPTY_FORMS[kind])
        return
    if id(value) in open_containers:
        text.add("{...}" if kind is dict else "[...]")
        return
    open_containers.add(id(value))
    opening, closing = ("frozenset({", "})") if kind is frozenset else _CLOSED_FORMS[kind]
    text.add(opening)
    for index, item in enumerate(value.items() if kind is dict else value):
        if index:
            text.add(", ")
        if kind is dict:
            _write_value(item[0], text, open_containers)
            text.add(": ")
            _write_value(item[1], text, open_containers)
        else:
            _write_value(item, text, open_containers)
    if kind is tuple and len(value) == 1:
        text.add(",")
    text.add(closing)
    open_containers.discard(id(value))


def value_text(value, limit=VALUE_LIMIT):
    """The value's repr cut to `limit` characters, and whether it was cut. Containers of the
    built-in kinds are written piece by piece, so a huge list costs no more than its head."""
    text = _Text(limit)
    try:
        _write_value(value, text, set())
    except _Full:
        return "".join(text.pieces)[:limit], True
    except Exception as error:
        return ("<repr failed: %s>" % type(error).__name__)[:limit], False
    return "".join(text.pieces), False


def type_name(value):
    kind = type(value)
    return getattr(kind, "__qualname__", kind.__name__)


_MODULE_TYPE = type(sys)
_FUNCTION_TYPES = (type(value_text), type(len), type(_Text(0).add))


def _global_group(name, value):
    """Which folded group a module-level name goes to; "" keeps it with the program's data."""
    if name.startswith("__") and name.endswith("__"):
        return "special"
    if isinstance(value, _MODULE_TYPE):
        return "module"
    if isinstance(value, type):
        return "class"
    if isinstance(value, _FUNCTION_TYPES):
        return "function"
    return ""


def _attributes(value):
    """The attributes an object shows when opened: its __dict__ and filled __slots__."""
    found = []
    try:
        names = object.__getattribute__(value, "__dict__")
    except Exception:
        names = None
    hide_special = isinstance(value, (type, _MODULE_TYPE))
    if names is not None:
        try:
            for name, item in list(names.items()):
                if not isinstance(name, str):
                    continue
                if hide_special and name.startswith("__") and name.endswith("__"):
                    continue
                found.append((name, item))
        except Exception:
            pass
    if not isinstance(value, type):
        for kind in type(value).__mro__:
            slots = kind.__dict__.get("__slots__", ())
            if isinstance(slots, str):
                slots = (slots,)
            for name in slots:
                if name in ("__dict__", "__weakref__"):
                    continue
                try:
                    found.append((name, getattr(value, name)))
                except Exception:
                    pass
    return found


_ITEM_KINDS = (list, tuple, dict, set, frozenset)


def _has_children(value):
    try:
        if isinstance(value, _ITEM_KINDS) and len(value) > 0:
            return True
        if isinstance(value, (str, bytes, bytearray, int, float, complex)):
            return False
        return bool(_attributes(value))
    except Exception:
        return False


def _children(value):
    """The value's children as (name, value) pairs, at most CHILDREN_LIMIT, and how many more."""
    items = []
    total = 0
    try:
        if isinstance(value, dict):
            total = len(value)
            for key, item in value.items():
                if len(items) == CHILDREN_LIMIT:
                    break
                items.append((value_text(key)[0], item))
        elif isinstance(value, (list, tuple, set, frozenset)):
            total = len(value)
            for index, item in enumerate(value):
                if index == CHILDREN_LIMIT:
                    break
                items.append((str(index), item))
    except Exception:
        pass
    attributes = [] if type(value) in _ITEM_KINDS else _attributes(value)
    total += len(attributes)
    for pair in attributes:
        if len(items) == CHILDREN_LIMIT:
            break
        items.append(pair)
    return items, total - len(items)


# --- files ------------------------------------------------------------------------------------


class _File:
    """What the driver knows about one source file name as code objects carry it."""

    __slots__ = ("path", "user", "lines", "shown")

    def __init__(self, path, user, lines, shown):
        self.path = path
        self.user = user
        # The lines that stop, or None for a file without breakpoints.
        self.lines = lines
        # The name Duvo knows the file by, when it named it; else the interpreter's.
        self.shown = shown


def _normalise(path):
    return os.path.normcase(os.path.realpath(path))


def _library_folders():
    import site

    folders = [os.path.dirname(os.__file__)]
    try:
        folders.extend(site.getsitepackages())
    except Exception:
        pass
    try:
        folders.append(site.getusersitepackages())
    except Exception:
        pass
    return tuple(_normalise(folder) + os.sep for folder in folders if folder)


def _code_lines(code):
    if hasattr(code, "co_lines"):
        return {line for _, _, line in code.co_lines() if line is not None}
    import dis

    return {line for _, line in dis.findlinestarts(code)}


def _all_code_lines(code):
    lines = _code_lines(code)
    for constant in code.co_consts:
        if hasattr(constant, "co_code"):
            lines |= _all_code_lines(constant)
    return lines


def _stopping_lines(path, lines):
    """A breakpoint on a line that runs nothing (blank, comment, the rest of a statement) stops
    at the next line of the file that does run."""
    try:
        with open(path, "rb") as source:
            code = compile(source.read(), path, "exec", dont_inherit=True)
    except Exception:
        return frozenset(lines)
    running = sorted(_all_code_lines(code))
    stopping = set()
    for line in lines:
        for candidate in running:
            if candidate >= line:
                stopping.add(candidate)
                break
    return frozenset(stopping)


# --- the debugger -----------------------------------------------------------------------------


class Debugger:
    def __init__(self, channel, program):
        self.channel = channel
        self.program_path = _normalise(program)
        # The files Duvo has named (the program, those with breakpoints), by normalised path.
        self._names = {self.program_path: program}
        self.commands = SimpleQueue()
        self.backend = None
        self.active = True
        self.pid = os.getpid()
        self._send_lock = _thread.allocate_lock()
        self._pause_lock = threading.Lock()
        self._libraries = _library_folders()
        self._files = {}
        self._breakpoints = {}
        # Whether a code object holds a breakpoint, for the files that have any.
        self._code_breaks = {}
        # Threads inside the debugger's own code: what runs there (a repr) never stops.
        self.busy = set()

        self.mode = CONTINUE
        self.step_thread = None
        self.step_frames = ()
        self.step_codes = frozenset()
        self._resume_serial = 0

        self._pause_id = 0
        self._references = None
        self._stack = None

    # Files and breakpoints.

    def file(self, name):
        known = self._files.get(name)
        if known is not None:
            return known
        if name.startswith("<") or name == DRIVER_FILE:
            known = _File(name, False, None, name)
        else:
            path = _normalise(name)
            lines = self._breakpoints.get(path)
            user = (
                path == self.program_path
                or lines is not None
                or not path.startswith(self._libraries)
            )
            known = _File(path, user, lines, self._names.get(path, name))
        self._files[name] = known
        return known

    def has_breakpoints(self, code):
        lines = self.file(code.co_filename).lines
        if lines is None:
            return False
        known = self._code_breaks.get(code)
        if known is None:
            known = not lines.isdisjoint(_code_lines(code))
            self._code_breaks[code] = known
        return known

    def set_breakpoints(self, name, lines):
        path = _normalise(name)
        self._names.setdefault(path, name)
        stopping = _stopping_lines(path, lines) if lines else None
        if stopping is None:
            self._breakpoints.pop(path, None)
        else:
            self._breakpoints[path] = stopping
        self._code_breaks = {}
        for name, known in list(self._files.items()):
            if known.path == path and name != DRIVER_FILE and not name.startswith("<"):
                known.shown = self._names[path]
                known.lines = stopping
                if stopping is not None:
                    known.user = True
        if self.backend is not None:
            self.backend.breakpoints_changed(path)
        return sorted(stopping or ())

    # Where to stop when stepping.

    def stops_for_step(self, frame):
        """Whether a line event in `frame` ends the step under way."""
        mode = self.mode
        if mode == CONTINUE:
            return False
        if not self.file(frame.f_code.co_filename).user:
            return False
        if mode == STEP_INTO:
            return _thread.get_ident() == self.step_thread
        for step_frame in self.step_frames:
            if frame is step_frame:
                return True
        return False

    def stop(self, frame, reason):
        """Pauses the calling thread at `frame` until Duvo says how to go on."""
        ident = _thread.get_ident()
        if not self.active or ident in self.busy:
            return
        serial = self._resume_serial
        self.busy.add(ident)
        try:
            with self._pause_lock:
                # A step another thread's pause has overtaken is no longer wanted.
                if reason == REASON_STEP and serial != self._resume_serial:
                    return
                if not self.active:
                    return
                stack = self._frames_from(frame)
                command = self._pause(stack, 0, reason, None)
                self._resume(command, frame, ident)
        finally:
            self.busy.discard(ident)

    def post_mortem(self, error, traceback):
        """Pauses at the line that raised an uncaught exception, before it is printed."""
        ident = _thread.get_ident()
        if not self.active or ident in self.busy or traceback is None:
            return
        stack = []
        while traceback is not None:
            stack.append((traceback.tb_frame, traceback.tb_lineno))
            traceback = traceback.tb_next
        stack.reverse()
        current = 0
        for index, (frame, _) in enumerate(stack):
            if self.file(frame.f_code.co_filename).user:
                current = index
                break
        try:
            message = str(error)
        except Exception:
            message = ""
        kind = type(error)
        name = kind.__qualname__
        if kind.__module__ not in ("builtins", "__main__"):
            name = kind.__module__ + "." + name
        exception = {"type": name, "message": message[:EXCEPTION_MESSAGE_LIMIT]}
        self.busy.add(ident)
        try:
            with self._pause_lock:
                if self.active:
                    self._pause(stack, current, REASON_EXCEPTION, exception)
                    # The program ends from here; what still runs (other threads, exit
                    # handlers) stops only at breakpoints.
                    self._resume(CONTINUE, None, ident)
        finally:
            self.busy.discard(ident)

    def break_into(self, frame):
        """breakpoint() in the program: stop at the next line that runs in this thread."""
        if not self.active:
            return
        self.mode = STEP_INTO
        self.step_thread = _thread.get_ident()
        self._resume_serial += 1
        if self.backend is not None:
            self.backend.mode_changed([frame])

    def _frames_from(self, frame):
        stack = []
        while frame is not None and frame.f_code.co_filename != DRIVER_FILE:
            stack.append((frame, frame.f_lineno))
            frame = frame.f_back
        return stack

    def _pause(self, stack, current, reason, exception):
        self._pause_id += 1
        self._references = [None]
        self._stack = stack
        for stream in (sys.stdout, sys.stderr):
            try:
                stream.flush()
            except Exception:
                pass
        try:
            message = {
                "event": "paused",
                "pause": self._pause_id,
                "reason": reason,
                "stack": [self._describe_frame(frame, line) for frame, line in stack],
                "current": current,
            }
            if exception is not None:
                message["exception"] = exception
            variables = self._variables(current)
            message.update(locals=variables["locals"], globals=variables["globals"])
            self.send(message)
            while True:
                command = self.commands.get()
                if command is END_OF_COMMANDS:
                    self.detach()
                    return CONTINUE
                if command.get("pause") != self._pause_id:
                    continue
                kind = command.get("command")
                if kind == "frame":
                    self.send(self._variables(command.get("index", 0)))
                elif kind == "expand":
                    self.send(self._expansion(command.get("ref", 0)))
                elif kind in RESUME_COMMANDS:
                    return kind
        finally:
            self._references = None
            self._stack = None

    def _resume(self, command, frame, ident):
        if command == STEP_INTO:
            self.step_thread = ident
            self.step_frames = ()
        elif command in (STEP_OVER, STEP_OUT):
            frames = []
            walker = frame if command == STEP_OVER else frame.f_back
            while walker is not None and walker.f_code.co_filename != DRIVER_FILE:
                frames.append(walker)
                walker = walker.f_back
            self.step_frames = tuple(frames)
            if not frames:
                command = CONTINUE
        if command == CONTINUE:
            self.step_frames = ()
        self.step_codes = frozenset(step_frame.f_code for step_frame in self.step_frames)
        self.mode = command
        self._resume_serial += 1
        if self.backend is not None:
            self.backend.mode_changed([on_stack for on_stack, _ in self._frames_from(frame)])

    def _describe_frame(self, frame, line):
        code = frame.f_code
        known = self.file(code.co_filename)
        return {
            "function": getattr(code, "co_qualname", code.co_name),
            "file": known.shown,
            "line": line,
            "user": known.user,
        }

    def _reference(self, value):
        self._references.append(value)
        return len(self._references) - 1

    def _describe(self, name, value, group=""):
        text, cut = value_text(value)
        return {
            "name": name,
            "type": type_name(value),
            "value": text,
            "cut": cut,
            "ref": self._reference(value) if _has_children(value) else 0,
            "group": group,
        }

    def _variables(self, index):
        message = {"event": "variables", "pause": self._pause_id, "frame": index}
        if not 0 <= index < len(self._stack):
            message.update(locals=[], globals=[])
            return message
        frame = self._stack[index][0]
        namespace = frame.f_globals
        scope = frame.f_locals
        module_level = scope is namespace
        message["locals"] = (
            [] if module_level else [self._describe(name, value) for name, value in scope.items()]
        )
        message["globals"] = [
            self._describe(name, value, _global_group(name, value))
            for name, value in list(namespace.items())
        ]
        return message

    def _expansion(self, reference):
        message = {"event": "children", "pause": self._pause_id, "ref": reference}
        if not 0 < reference < len(self._references):
            message.update(items=[], more=0)
            return message
        items, more = _children(self._references[reference])
        message["items"] = [self._describe(name, value) for name, value in items]
        message["more"] = more
        return message

    # The channel.

    def send(self, message):
        if not self.active or os.getpid() != self.pid:
            return
        with self._send_lock:
            try:
                self.channel.send(message)
            except OSError:
                self.active = False

    def read_commands(self):
        try:
            for line in self.channel.lines():
                try:
                    command = json.loads(line.decode("utf-8"))
                except ValueError:
                    continue
                if not isinstance(command, dict):
                    continue
                if command.get("command") != "breakpoints":
                    self.commands.put(command)
                    continue
                name = command.get("file", "")
                try:
                    stopping = self.set_breakpoints(name, command.get("lines", []))
                except Exception:
                    continue
                self.send({"event": "breakpoints", "file": name, "lines": stopping})
        except OSError:
            pass
        finally:
            self.commands.put(END_OF_COMMANDS)

    def detach(self):
        """Lets the program run on without the debugger (Duvo went away, or a forked child)."""
        self.active = False
        self.mode = CONTINUE
        self.step_frames = ()
        if self.backend is not None:
            self.backend.detach()

    def forked(self):
        self.detach()
        self.channel.close()


# --- listening on 3.12 and later --------------------------------------------------------------


class MonitoringBackend:
    def __init__(self, debugger):
        monitoring = sys.monitoring
        self.debugger = debugger
        self.monitoring = monitoring
        self.events = monitoring.events
        self.disable = monitoring.DISABLE
        self.tool = self._free_tool()
        # The code objects seen so far, by file, so that a breakpoint set while the program
        # runs reaches code that has already started.
        self.codes = {}
        monitoring.use_tool_id(self.tool, "duvo")
        monitoring.register_callback(self.tool, self.events.PY_START, self._on_start)
        monitoring.register_callback(self.tool, self.events.LINE, self._on_line)

    def _free_tool(self):
        candidates = [self.monitoring.DEBUGGER_ID] + list(range(6))
        for tool in candidates:
            if self.monitoring.get_tool(tool) is None:
                return tool
        raise RuntimeError("no sys.monitoring tool id is free")

    def run(self, code, namespace):
        self.monitoring.set_events(self.tool, self.events.PY_START)
        exec(code, namespace)

    def _watch(self, code):
        wanted = self.events.LINE if self.debugger.has_breakpoints(code) else 0
        self.monitoring.set_local_events(self.tool, code, wanted)

    def _on_start(self, code, offset):
        known = self.debugger.file(code.co_filename)
        if known.user:
            self.codes.setdefault(known.path, weakref.WeakSet()).add(code)
            if known.lines is not None:
                self._watch(code)
        return self.disable

    def _on_line(self, code, line):
        debugger = self.debugger
        known = debugger.file(code.co_filename)
        lines = known.lines
        if lines is not None and line in lines:
            debugger.stop(sys._getframe(1), REASON_BREAKPOINT)
            return None
        mode = debugger.mode
        if mode == CONTINUE or not known.user:
            return self.disable
        if mode == STEP_INTO:
            if _thread.get_ident() == debugger.step_thread:
                debugger.stop(sys._getframe(1), REASON_STEP)
            return None
        frame = sys._getframe(1)
        if debugger.stops_for_step(frame):
            debugger.stop(frame, REASON_STEP)
            return None
        if code in debugger.step_codes:
            return None
        return self.disable

    def mode_changed(self, frames):
        # Lines switched off while running on may be the next step's target.
        self.monitoring.restart_events()
        wanted = self.events.PY_START
        if self.debugger.mode != CONTINUE:
            wanted |= self.events.LINE
        self.monitoring.set_events(self.tool, wanted)

    def breakpoints_changed(self, path):
        for code in list(self.codes.get(path, ())):
            self._watch(code)
        self.monitoring.restart_events()

    def detach(self):
        self.monitoring.set_events(self.tool, 0)
        for codes in self.codes.values():
            for code in list(codes):
                self.monitoring.set_local_events(self.tool, code, 0)
        self.monitoring.register_callback(self.tool, self.events.PY_START, None)
        self.monitoring.register_callback(self.tool, self.events.LINE, None)


# --- tracing on older interpreters ------------------------------------------------------------


def _trace_backend(debugger):
    import bdb

    class TraceBackend(bdb.Bdb):
        def __init__(self):
            bdb.Bdb.__init__(self)
            self.debugger = debugger
            self.main_thread = _thread.get_ident()

        def run(self, code, namespace):
            self.reset()
            sys.settrace(self.trace_dispatch)
            try:
                exec(code, namespace)
            finally:
                sys.settrace(None)

        def trace_dispatch(self, frame, event, arg):
            # Running on to a breakpoint, a line that is none costs one look-up.
            debugger = self.debugger
            if event == "line" and debugger.mode == CONTINUE:
                lines = debugger.file(frame.f_code.co_filename).lines
                if lines is None or frame.f_lineno not in lines:
                    return self.trace_dispatch
            return bdb.Bdb.trace_dispatch(self, frame, event, arg)

        def stop_here(self, frame):
            return self.debugger.stops_for_step(frame)

        def break_here(self, frame):
            lines = self.debugger.file(frame.f_code.co_filename).lines
            return lines is not None and frame.f_lineno in lines

        def break_anywhere(self, frame):
            # Only frames of code that holds a breakpoint need their lines traced.
            return self.debugger.has_breakpoints(frame.f_code)

        def user_line(self, frame):
            reason = REASON_BREAKPOINT if self.break_here(frame) else REASON_STEP
            self.debugger.stop(frame, reason)

        def user_call(self, frame, argument_list):
            pass

        def user_return(self, frame, return_value):
            pass

        def user_exception(self, frame, exc_info):
            pass

        def _trace(self, frames):
            # Frames entered while nothing needed them run without a trace function; a step
            # that returns into them needs their lines.
            for frame in frames:
                if frame.f_trace is None:
                    frame.f_trace = self.trace_dispatch

        def mode_changed(self, frames):
            self._trace(frames)

        def breakpoints_changed(self, path):
            frame = sys._current_frames().get(self.main_thread)
            frames = []
            while frame is not None:
                if self.debugger.has_breakpoints(frame.f_code):
                    frames.append(frame)
                frame = frame.f_back
            self._trace(frames)

        def detach(self):
            self.quitting = True
            sys.settrace(None)

    return TraceBackend()


# --- running the program ----------------------------------------------------------------------


def _drop_shadowed_modules(folder, known_before):
    """The driver's own imports must not hide the program's modules of the same name."""
    try:
        entries = set(os.listdir(folder))
    except OSError:
        return
    shadowed = {}
    for name in list(sys.modules):
        top = name.partition(".")[0]
        if name in known_before or top in ("threading", "_thread"):
            continue
        if top not in shadowed:
            # A folder without __init__.py would only be a namespace package, which a module
            # found further along the path beats.
            shadowed[top] = top + ".py" in entries or (
                top in entries and os.path.isfile(os.path.join(folder, top, "__init__.py"))
            )
        if shadowed[top]:
            del sys.modules[name]


FORK_WARNING = r"This process \(pid=\d+\) is multi-threaded, use of fork\(\)"


def _quiet_fork_warning():
    """The interpreter counts the driver's reader thread when it warns that fork() in a
    threaded process may deadlock. The fork functions are wrapped so that a program without
    threads of its own forks without that warning, and one with threads gets it at its own
    line, as outside the debugger. (The warning comes after the fork handlers have run.)"""
    import functools
    import warnings

    def quiet(fork):
        @functools.wraps(fork)
        def quiet_fork(*arguments):
            # The reader thread is not a threading.Thread, so only the program's threads count.
            threaded = threading.active_count() > 1
            with warnings.catch_warnings(record=True) as caught:
                warnings.filterwarnings("always", message=FORK_WARNING, category=DeprecationWarning)
                result = fork(*arguments)
            caller = sys._getframe(1)
            for warning in caught:
                if not str(warning.message).startswith("This process"):
                    warnings.showwarning(
                        warning.message, warning.category, warning.filename, warning.lineno
                    )
                elif threaded:
                    warnings.warn_explicit(
                        warning.message,
                        warning.category,
                        caller.f_code.co_filename,
                        caller.f_lineno,
                        module=caller.f_globals.get("__name__"),
                        registry=caller.f_globals.setdefault("__warningregistry__", {}),
                        module_globals=caller.f_globals,
                    )
            return result

        return quiet_fork

    for name in ("fork", "forkpty"):
        if hasattr(os, name):
            setattr(os, name, quiet(getattr(os, name)))


def _main_module(program):
    """A __main__ with the names, in the order, that the interpreter gives a script."""
    module = type(sys)("__main__")
    try:
        module.__loader__ = type(__loader__)("__main__", program)
    except Exception:
        module.__loader__ = None
    if sys.version_info < (3, 14):
        module.__annotations__ = {}
    module.__builtins__ = __builtins__
    module.__file__ = program
    module.__cached__ = None
    return module


def _trimmed(traceback):
    while traceback is not None and traceback.tb_frame.f_code.co_filename == DRIVER_FILE:
        traceback = traceback.tb_next
    return traceback


def main(known_before):
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    channel = _Connection(sys.argv[1])
    program = sys.argv[2]
    monitored = hasattr(sys, "monitoring")
    debugger = Debugger(channel, program)
    debugger.backend = MonitoringBackend(debugger) if monitored else _trace_backend(debugger)
    debugger.send(
        {
            "event": "hello",
            "python": "%d.%d.%d" % sys.version_info[:3],
            "backend": "monitoring" if monitored else "bdb",
        }
    )
    _thread.start_new_thread(debugger.read_commands, ())
    os.register_at_fork(after_in_child=debugger.forked)
    if sys.version_info >= (3, 12):
        _quiet_fork_warning()
    while True:
        command = debugger.commands.get()
        if command is END_OF_COMMANDS:
            return 1
        if command.get("command") == "start":
            break

    sys.argv = sys.argv[2:]
    folder = os.path.dirname(os.path.realpath(program))
    sys.path[0] = folder
    _drop_shadowed_modules(folder, known_before)

    try:
        with open(program, "rb") as source:
            code = compile(source.read(), program, "exec", dont_inherit=True)
    except SyntaxError:
        error_type, error, _ = sys.exc_info()
        # Reported as the interpreter reports a script it cannot compile: no traceback.
        sys.excepthook(error_type, error.with_traceback(None), None)
        return 1
    except OSError as error:
        sys.stderr.write("%s: can't open file %r: %s\n" % (sys.executable, program, error))
        return 2

    module = _main_module(program)
    sys.modules["__main__"] = module

    def thread_excepthook(arguments, original=threading.excepthook):
        if arguments.exc_type is not SystemExit:
            debugger.post_mortem(arguments.exc_value, arguments.exc_traceback)
        original(arguments)

    threading.excepthook = thread_excepthook
    sys.breakpointhook = lambda *arguments, **keywords: debugger.break_into(sys._getframe(1))

    try:
        debugger.backend.run(code, module.__dict__)
    except SystemExit:
        raise
    except BaseException:
        error_type, error, traceback = sys.exc_info()
        traceback = _trimmed(traceback)
        error.__traceback__ = traceback
        debugger.post_mortem(error, traceback)
        sys.excepthook(error_type, error, traceback)
        return 1
    return 0


def _too_old():
    message = "debugging needs Python %d.%d or later; this is Python %d.%d.%d." % (
        MINIMUM_PYTHON + tuple(sys.version_info[:3])
    )
    _Connection(sys.argv[1]).send({"event": "failed", "message": message})
    return 3


if __name__ == "__main__":
    if sys.version_info[:2] < MINIMUM_PYTHON:
        sys.exit(_too_old())
    import _thread
    import threading
    import weakref
    from _queue import SimpleQueue

    sys.exit(main(_KNOWN_MODULES))
