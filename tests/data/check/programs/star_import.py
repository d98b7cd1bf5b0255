from os.path import *

print(joinn("a", "b"), lenn)
