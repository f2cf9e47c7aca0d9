module shop/app v2
module shop/web
)
require "x v1
​
